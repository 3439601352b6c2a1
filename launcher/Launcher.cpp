#include "launcher/Launcher.h"

#include "OpenBackupApi/IBackupClient.h"
#include "config/ConfigFileSettings.h"
#include "config/SettingsHelper.h"
#include "config/SettingsStore.h"
#include "foundation/Logger.h"
#include "foundation/Paths.h"
#include "foundation/Process.h"
#include "foundation/Security.h"
#include "launcher/ClientSearch.h"
#include "seedload/ClientVersion.h"
#include "seedload/ProcessSearch.h"
#include "seedload/ServiceConnection.h"

#include <exception>
#include <memory>
#include <string>

namespace Launcher {

namespace {

void ConfigureLogging() {
    ILogger& logger = GetLogger();
    logger.SetLevel(LogLevelWarning);
    logger.SetName(kLogName);
    logger.SetRetention(kLogRetentionDays, 0);
}

// Reading the client's processes may need the right to open them; without
// it the search only passes over what it cannot read.
void ElevatePrivileges() {
    const int result = EnablePrivilege(std::string("SeDebugPrivilege"), true);
    if (result != 0) MakeLogRecord(LogLevelLog) << "Failed to elevate privileges. Error " << result;
}

// Starts the wizard build at `path` with `directory` as its working folder
// and lets it run on its own: the launcher neither waits for it nor reads
// its exit code. The Exception of the process layer on failure.
void StartWizard(SeedEnvironment& environment, const std::string& path, const std::string& directory) {
    ProcessStartInfo info({path});
    info.SetWorkingDirectory(directory);
    environment.Processes().StartProcess(info);
}

int LaunchWizard(SeedEnvironment& environment) {
    std::string clientDirectory = kDefaultClientDirectory;
    if (!FindBackupClientDirectory(clientDirectory, environment)) {
        MakeLogRecord(LogLevelWarning) << "KQ directory not found";
    }
    MakeLogRecord(LogLevelLog) << "KQ directory is " << clientDirectory;

    MakeLogRecord(LogLevelLog) << "Load config";
    const SettingsStore settings = ConfigFileSettings(JoinPath(clientDirectory, "config.ini"), false).Load();

    MakeLogRecord(LogLevelLog) << "Get settings";
    const SettingsHelper helper(settings);
    const std::string user = helper.GetUser();
    const std::string password = helper.GetPassword();

    const std::shared_ptr<BackupApi::IBackupClient> client = ConnectBackupService(user, password, environment);
    const char* wizard = IsOldClient(*client) ? kOlderClientWizard : kWizard;

    std::string ownDirectory;
    GetOwnDirectory(ownDirectory, environment);
    StartWizard(environment, JoinPath(ownDirectory, wizard), ownDirectory);
    return kExitStarted;
}

}  // namespace

int Run(SeedEnvironment& environment) {
    ConfigureLogging();
    ElevatePrivileges();
    try {
        return LaunchWizard(environment);
    } catch (const std::exception& error) {
        MakeLogRecord(LogLevelWarning) << "Failed to launch Tamberlo due to reason: " << error.what();
        return kExitFailed;
    }
}

}  // namespace Launcher
