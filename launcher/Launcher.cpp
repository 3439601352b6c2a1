#include "launcher/Launcher.h"

#include "OpenBackupApi/IBackupClient.h"
#include "OpenBackupApi/model/SettingsGroup.h"
#include "config/ConfigFileSettings.h"
#include "config/SettingsHelper.h"
#include "config/SettingsStore.h"
#include "foundation/Logger.h"
#include "foundation/Paths.h"
#include "foundation/Process.h"
#include "foundation/Security.h"
#include "launcher/ClientSearch.h"
#include "launcher/WizardBuild.h"
#include "seedload/ProcessSearch.h"
#include "seedload/SeedEnvironment.h"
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
void StartWizard(const std::string& path, const std::string& directory) {
    ProcessStartInfo info({path});
    info.SetWorkingDirectory(directory);
    ProcessLauncher processes;
    processes.StartProcess(info);
}

int LaunchWizard() {
    std::string clientDirectory = kDefaultClientDirectory;
    if (!FindBackupClientDirectory(clientDirectory)) {
        MakeLogRecord(LogLevelWarning) << "KQ directory not found";
    }
    MakeLogRecord(LogLevelLog) << "KQ directory is " << clientDirectory;

    MakeLogRecord(LogLevelLog) << "Load config";
    const SettingsStore settings = ConfigFileSettings(JoinPath(clientDirectory, "config.ini"), false).Load();

    MakeLogRecord(LogLevelLog) << "Get settings";
    const SettingsHelper helper(settings);
    const std::string user = helper.GetUser();
    const std::string password = helper.GetPassword();

    // The group holds the client's stub: it goes before the client does.
    const std::shared_ptr<BackupApi::IBackupClient> client =
        ConnectBackupService(SeedEnvironment::Default(), user, password);
    const std::unique_ptr<BackupApi::SettingsGroup> group(client->GetSettings(kVersionCategory, true));
    const std::string version = ReadClientVersion(*group);

    const std::string ownDirectory = OwnProgramDirectory();
    StartWizard(JoinPath(ownDirectory, ChooseWizardBuild(version)), ownDirectory);
    return kExitStarted;
}

}  // namespace

int Run() {
    ConfigureLogging();
    ElevatePrivileges();
    try {
        return LaunchWizard();
    } catch (const std::exception& error) {
        MakeLogRecord(LogLevelWarning) << "Failed to launch Tamberlo due to reason: " << error.what();
        return kExitFailed;
    }
}

}  // namespace Launcher
