// The wizard program: prepares logging and the process, shows the seed-load
// wizard and returns the event loop's result. It reads no argument of its
// own (the toolkit gets them all) and no environment variable.

#include "foundation/Logger.h"
#include "foundation/Security.h"
#include "wizard/SeedWizard.h"

#include <QApplication>
#include <QLocale>

#include <csignal>
#include <exception>
#include <iostream>

namespace {

// The daily log files "Tamberlo_YYYY_MM_DD.log" and how many days they are
// kept.
constexpr char kLogName[] = "Tamberlo";
constexpr int kLogRetentionDays = 30;

// Logging never stops the program: a log folder that cannot be made or
// written costs the log lines (reported on standard error), not the wizard.
void ConfigureLogging() {
    try {
        ILogger& logger = GetLogger();
        logger.SetLevel(LogLevelWarning);
        logger.SetName(kLogName);
        logger.SetRetention(kLogRetentionDays, 0);
    } catch (const std::exception& error) {
        std::cerr << "Unable to configure logging: " << error.what() << std::endl;
    }
}

void EnableDebugPrivilege() {
    try {
        const int result = EnablePrivilege(std::string("SeDebugPrivilege"), true);
        if (result != 0) MakeLogRecord(LogLevelLog) << "Failed to elevate privileges. Error " << result;
    } catch (const std::exception& error) {
        std::cerr << "Unable to enable privileges: " << error.what() << std::endl;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // A peer that closes its connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    ConfigureLogging();
    EnableDebugPrivilege();
    try {
        QApplication application(argc, argv);
        // Numbers and texts of the toolkit follow the C locale; 8-bit strings
        // are UTF-8 throughout Qt 6, so no codec needs to be set.
        QLocale::setDefault(QLocale(QLocale::C, QLocale::AnyTerritory));
        SeedWizard wizard(nullptr);
        wizard.show();
        return application.exec();
    } catch (const std::exception& error) {
        MakeLogRecord(LogLevelError) << "Tamberlo ended by an exception: " << error.what();
        return 1;
    }
}
