#include "wizard/SeedProcedure.h"

#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/NameTables.h"
#include "OpenBackupApi/model/Plugin.h"
#include "OpenBackupApi/model/ServiceStatus.h"
#include "OpenBackupApi/model/Session.h"
#include "OpenBackupApi/model/SettingsGroup.h"
#include "config/BrandingConfig.h"
#include "config/ConfigFileSettings.h"
#include "config/SettingKeys.h"
#include "config/SettingsHelper.h"
#include "config/SettingsStore.h"
#include "foundation/CaseAndTrim.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/Paths.h"
#include "foundation/VersionNumber.h"
#include "wizard/ClientLocation.h"
#include "wizard/OfflineSchedule.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <vector>

namespace {

// Marks in the image paths of the client's own process and of the service.
const char kClientProcessMark[] = "Kestrune";
const char kServiceProcessMark[] = "Dravello";
// Clients below this version take the old-client path.
const char kFirstSeedingVersion[] = "12.1.1.12243";
const char kVersionCategory[] = "All";
const char kVersionKey[] = "Version";
const int kBlankedBrandingParameter = 8;

const char kConfigFileName[] = "config.ini";
const char kBrandingFileName[] = "Backup.branding.config";
const char kOfflineSuffix[] = ".offline";
const char kScheduleFileName[] = "RunOnce.cmd.offline";

// Values written into the client's config.ini.
const char kProtocolFileSystem[] = "FS";
const int kSeedingModeOn = 1;

void LogStep(const char* text) { MakeLogRecord(LogLevelLog) << text; }

// "15 minutes", "1 second", "250 ms".
std::string FormatBound(std::chrono::milliseconds bound) {
    const long long count = bound.count();
    auto plural = [](long long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (count > 0 && count % 60000 == 0) return plural(count / 60000, "minute");
    if (count > 0 && count % 1000 == 0) return plural(count / 1000, "second");
    return std::to_string(count) + " ms";
}

// A sum of sizes reported by the service: saturates instead of overflowing.
std::int64_t AddSize(std::int64_t sum, std::int64_t size) {
    std::int64_t result = 0;
    if (!__builtin_add_overflow(sum, size, &result)) return result;
    return size > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// A deadline on the monotonic clock, `bound` from its making.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds bound)
        : bound_(bound), end_(std::chrono::steady_clock::now() + bound) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= end_; }
    std::chrono::milliseconds Bound() const { return bound_; }

private:
    std::chrono::milliseconds bound_;
    std::chrono::steady_clock::time_point end_;
};

// The bounded wait loop of the procedure: looks with `done` until it holds,
// and between two looks runs `next` (a poll interval's wait, after a refresh
// where the look needs one). Exception("<what> after <bound>", 101) when the
// deadline has passed at a look that is not done.
void PollUntil(const Deadline& deadline, const char* what, const std::function<bool()>& done,
               const std::function<void()>& next) {
    while (!done()) {
        if (deadline.Passed()) {
            throw Exception(std::string(what) + " after " + FormatBound(deadline.Bound()), kErrorGeneral);
        }
        next();
    }
}

// The copies of an old client's files, made only when both files are there,
// so that a missing file leaves no half set of copies behind.
void CopySettingsFiles(const std::string& configPath, const std::string& brandingPath) {
    for (const std::string* path : {&configPath, &brandingPath}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*path, error)) {
            throw std::filesystem::filesystem_error(
                "cannot copy file", *path, *path + kOfflineSuffix,
                error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
        }
    }
    CopyFileReplacing(configPath, configPath + kOfflineSuffix);
    CopyFileReplacing(brandingPath, brandingPath + kOfflineSuffix);
}

// Reads config.ini back and checks that every key written holds its value,
// so that a patch that did not reach the file never restarts the service
// online while the seed load goes on.
void VerifyPatchedConfig(const std::string& configPath, const std::map<std::string, std::string>& expected) {
    SettingsStore reloaded = ConfigFileSettings(configPath, false).Load();
    for (const auto& entry : expected) {
        SettingValue value = reloaded.Get(entry.first);
        if (value.IsEmpty() || value.AsString() != entry.second) {
            throw Exception("Unable to patch config", kErrorGeneral);
        }
    }
}

// The plug-ins among `started` (ids of the table) that no backup session of
// `sessions` belongs to, by name, in id order. A session belongs to the
// plug-in whose id its plug-in name maps to, the way the start mapped the
// plug-in's own name.
std::vector<std::string> PluginsWithoutBackupSession(const std::set<int>& started, const SeedSessionMap& sessions) {
    std::set<int> missing = started;
    for (const auto& entry : sessions) {
        BackupApi::SessionInterface& session = *entry.second;
        if (!BackupApi::IsBackupSession(BackupApi::SessionTypeFromName(session.GetType()))) continue;
        const char* plugin = session.GetPluginName();
        missing.erase(BackupApi::PluginIdFromName(plugin != nullptr ? plugin : ""));
    }
    std::vector<std::string> names;
    for (int id : missing) names.push_back(BackupApi::PluginName(id));
    return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

SeedProcedure::SeedProcedure(SeedWorkerPort& worker, const SeedTimings& timings)
    : worker_(worker), timings_(timings) {}

SeedProcedure::~SeedProcedure() = default;

bool SeedProcedure::Run() {
    worker_.NotifyStarted();
    bool succeeded = false;
    try {
        Perform();
        succeeded = true;
    } catch (const Exception& error) {
        MakeLogRecord(LogLevelError) << "Failed to perform seed load: " << SingleLine(error.what()) << " ("
                                     << error.GetCode() << ")";
    } catch (const std::exception& error) {
        MakeLogRecord(LogLevelError) << "Failed to perform seed load: " << SingleLine(error.what());
    } catch (...) {
        MakeLogRecord(LogLevelError) << "Failed to perform seed load: Unknown error";
    }
    worker_.NotifyFinished(succeeded);
    return succeeded;
}

void SeedProcedure::Perform() {
    LogStep("Terminate KQ");
    TerminateProcessByName(kClientProcessMark);

    LogStep("Find KQ directory");
    std::string clientDirectory;
    if (!FindBackupClientDirectory(clientDirectory)) {
        throw Exception("KQ directory is not found", kErrorGeneral);
    }
    MakeLogRecord(LogLevelLog) << "KQ directory is " << clientDirectory;

    LogStep("Load config");
    const std::string configPath = JoinPath(clientDirectory, kConfigFileName);
    const std::string brandingPath = JoinPath(clientDirectory, kBrandingFileName);
    ConfigFileSettings config(configPath, false);
    SettingsStore settings = config.Load();
    SettingsHelper helper(settings);
    std::string ownDirectory;
    if (!GetOwnDirectory(ownDirectory)) throw Exception("Own directory is not found", kErrorGeneral);

    LogStep("Get settings");
    const std::string user = helper.GetUser();
    const std::string password = helper.GetPassword();
    // The user names a folder below the program's own: it must be one
    // plain folder name.
    if (!SettingsHelper::IsSafeFolderName(user)) throw Exception("Invalid user name", kErrorGeneral);
    Connect(user, password);

    std::string versionText;
    {
        std::unique_ptr<BackupApi::SettingsGroup> group(client_->GetSettings(kVersionCategory, true));
        const char* value = group->GetValue(kVersionKey);
        if (value != nullptr) {
            versionText = value;
        } else {
            MakeLogRecord(LogLevelWarning) << "The backup service reports no version; the client counts as older than "
                                           << kFirstSeedingVersion;
        }
    }
    VersionNumber version;
    VersionNumber::Parse(versionText, version);
    VersionNumber firstSeedingVersion;
    VersionNumber::Parse(kFirstSeedingVersion, firstSeedingVersion);
    const bool oldClient = version < firstSeedingVersion;

    if (oldClient) {
        LogStep("Copy settings files");
        CopySettingsFiles(configPath, brandingPath);
    }

    LogStep("Patch config");
    std::map<std::string, std::string> patched;
    if (oldClient) {
        settings.GetForWrite(SettingKeys::Protocol).SetString(kProtocolFileSystem);
        settings.GetForWrite(SettingKeys::Server).SetString(JoinPath(ownDirectory, user));
        patched[SettingKeys::Protocol] = kProtocolFileSystem;
        patched[SettingKeys::Server] = JoinPath(ownDirectory, user);
    }
    settings.GetForWrite(SettingKeys::SeedingMode).SetInt(kSeedingModeOn);
    settings.GetForWrite(SettingKeys::SeedingPath).SetString(ownDirectory);
    patched[SettingKeys::SeedingMode] = std::to_string(kSeedingModeOn);
    patched[SettingKeys::SeedingPath] = ownDirectory;
    config.Save(settings);
    VerifyPatchedConfig(configPath, patched);
    if (oldClient) {
        BrandingConfig branding(0, brandingPath);
        branding.SetValue(kBlankedBrandingParameter, "");
    }

    LogStep("Restart DV");
    client_->Shutdown();
    Wait(timings_.shutdownWait);
    TerminateProcessByName(kServiceProcessMark);
    Wait(timings_.restartWait);
    Connect(user, password);

    LogStep("Wait DV initialization");
    const auto wait = [this] { Wait(timings_.pollInterval); };
    const auto refreshThenWait = [this] {
        RefreshProgress();
        Wait(timings_.pollInterval);
    };
    PollUntil(
        Deadline(timings_.serviceRunningBound), "The backup service is not running",
        [this] {
            std::unique_ptr<BackupApi::ServiceStatusInterface> status(client_->GetStatus());
            return status->GetApplicationStatus().GetStatus() == BackupApi::kApplicationRunning;
        },
        wait);

    RefreshProgress();
    if (!IsIdle()) {
        client_->CancelOperation();
        Wait(timings_.pollInterval);
        RefreshProgress();
        PollUntil(Deadline(timings_.cancelBound), "The backup service is not idle", [this] { return IsIdle(); },
                  refreshThenWait);
    }

    if (oldClient) WriteScheduleFile(client_, JoinPath(clientDirectory, kScheduleFileName));

    LogStep("Start backup");
    std::unique_ptr<Iterator<BackupApi::PluginInterface>> plugins(client_->EnumeratePlugins());
    int started = 0;
    // The plug-ins started under an id of the table: each must have a backup
    // session at the end. A name the table does not know starts
    // "UndefinedBackupPlugin", which no session can be matched to.
    std::set<int> startedIds;
    while (plugins->Next()) {
        std::unique_ptr<BackupApi::PluginInterface> plugin(plugins->Current());
        if (!plugin) continue;
        const int pluginId = BackupApi::PluginIdFromName(plugin->GetName());
        client_->StartBackup(pluginId);
        ++started;
        if (pluginId != 0) startedIds.insert(pluginId);
    }
    if (started == 0) throw Exception("No plugins to back up", kErrorGeneral);

    LogStep("Wait backup started");
    {
        const Deadline deadline(timings_.backupStartBound);
        RefreshProgress();
        PollUntil(deadline, "The backup has not started", [this] { return !IsIdle(); }, refreshThenWait);
    }

    LogStep("Wait backup finished and gather stats");
    RefreshProgress();
    bool forceUpdateAllSessions = false;
    while (!IsBackupFinished()) {
        RefreshProgress();
        std::unique_ptr<Iterator<BackupApi::SessionInterface>> sessions(
            client_->EnumerateRecentSessions(forceUpdateAllSessions, nullptr));
        std::int64_t changedSize = 0;
        std::int64_t processedSize = 0;
        while (sessions->Next()) {
            std::unique_ptr<BackupApi::SessionInterface> session(sessions->Current());
            if (!session) continue;
            if (!BackupApi::IsBackupSession(BackupApi::SessionTypeFromName(session->GetType()))) continue;
            if (!BackupApi::IsSessionRunning(BackupApi::SessionStateFromName(session->GetState()))) continue;
            const BackupApi::SessionStatistics statistics = session->GetStatistics();
            changedSize = AddSize(changedSize, statistics.changed.size);
            processedSize = AddSize(processedSize, statistics.processed.size);
        }
        worker_.PublishPass(progress_, changedSize, processedSize);
        Wait(timings_.pollInterval);
    }

    SeedSessionMap finalSessions;
    {
        std::unique_ptr<Iterator<BackupApi::SessionInterface>> sessions(
            client_->EnumerateRecentSessions(forceUpdateAllSessions, nullptr));
        while (sessions->Next()) {
            std::shared_ptr<BackupApi::SessionInterface> session(sessions->Current());
            if (!session) continue;
            finalSessions[session->GetId()] = session;
        }
    }
    // A service that was restarted during the backup (killed, then brought
    // back by its supervisor) is idle and may list none of the sessions:
    // that idleness is no finished backup, and a disk holding part of one
    // must not be shipped as a seed.
    const std::vector<std::string> missing = PluginsWithoutBackupSession(startedIds, finalSessions);
    worker_.SetSessions(std::move(finalSessions));
    if (!missing.empty()) {
        throw Exception("The backup service lists no backup session for " + JoinNames(missing), kErrorGeneral);
    }

    LogStep("Save username/password");
    ConfigFileSettings userConfig(JoinPath(JoinPath(ownDirectory, user), kConfigFileName), false);
    SettingsStore userSettings = userConfig.Load();
    userSettings.GetForWrite(SettingKeys::User).SetString(user);
    userSettings.GetForWrite(SettingKeys::Password).SetString(password);
    userConfig.Save(userSettings);
    LogStep("Exit");
}

void SeedProcedure::Connect(const std::string& user, const std::string& password) {
    std::shared_ptr<BackupApi::BackupClient> client = ConnectBackupService(user, password, timings_.clientTimeoutSeconds);
    // The worker releases the previous client; every object taken from it
    // is gone by now.
    worker_.SetClient(client);
    client_ = std::move(client);
}

void SeedProcedure::RefreshProgress() {
    client_->GetBackupProgress(progress_);
    worker_.PublishProgress(progress_);
}

bool SeedProcedure::IsIdle() const {
    return BackupApi::ProgramStatusFromName(progress_.programStatus) == BackupApi::kProgramStatusIdle;
}

bool SeedProcedure::IsBackupFinished() {
    RefreshProgress();
    if (!IsIdle()) return false;
    Wait(timings_.idleConfirmation);
    RefreshProgress();
    return IsIdle();
}

void SeedProcedure::Wait(std::chrono::milliseconds duration) {
    if (!worker_.WaitFor(duration)) throw Exception("The seed load was interrupted", kErrorGeneral);
}
