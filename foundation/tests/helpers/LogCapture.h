#pragma once
// Kept for tests written against it before the scoped logger override: a
// testsupport::ScopedRecordingLogger whose Text() gives the records in the
// shape of log file lines, "[-] [<letter>] [-] <text>\r\n". New tests use
// ScopedRecordingLogger itself, whose records keep level and text apart.

#include "testsupport/RecordingLogger.h"

#include <string>

class LogCapture : public testsupport::ScopedRecordingLogger {
public:
    // Every record at a level the file logger writes (Debug to Log).
    std::string Text() const {
        std::string text;
        for (const auto& record : Records()) {
            if (record.first < LogLevelDebug || record.first > LogLevelLog) continue;
            text += "[-] [" + LogLevelLetter(record.first) + "] [-] " + record.second + "\r\n";
        }
        return text;
    }
};
