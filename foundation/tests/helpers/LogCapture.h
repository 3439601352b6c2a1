#pragma once
// Turns the process-wide logger on at level Debug for the object's lifetime,
// writing below a temporary common application-data folder, and reads back
// what it wrote. The logger is switched off and closed again at the end.

#include "foundation/Logger.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <filesystem>
#include <string>

class LogCapture {
public:
    LogCapture() {
        GetLogger().SetLevel(LogLevelDebug);
        GetLogger().SetName("capture");
    }
    ~LogCapture() {
        GetLogger().SetLevel(LogLevelNone);
        GetLogger().SetName("");
        if (auto* logger = dynamic_cast<Logger*>(&GetLogger())) logger->Close();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written to the log so far.
    std::string Text() const {
        if (auto* logger = dynamic_cast<Logger*>(&GetLogger())) logger->Close();
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path())) {
            if (entry.is_regular_file()) text += testsupport::ReadFile(entry.path());
        }
        return text;
    }

private:
    testsupport::TempFolder folder_{"log-capture"};
    testsupport::ScopedEnv programData_{"PROGRAMDATA", folder_.String()};
};
