#include "seedload/SeedProcedure.h"

#include "OpenBackupApi/IBackupClient.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/NameTables.h"
#include "OpenBackupApi/model/Plugin.h"
#include "OpenBackupApi/model/ServiceStatus.h"
#include "OpenBackupApi/model/Session.h"
#include "config/SettingKeys.h"
#include "config/SettingsHelper.h"
#include "foundation/BrandingConfig.h"
#include "foundation/CaseAndTrim.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/Paths.h"
#include "seedload/ClientVersion.h"
#include "seedload/FileCopy.h"
#include "seedload/OfflineSchedule.h"
#include "seedload/ProcessSearch.h"
#include "seedload/SeedClientSearch.h"
#include "seedload/ServiceConnection.h"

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

// Throws Exception(`failure`, 101), with a warning, when settings read from
// the client's config.ini no longer hold its account (a User that is not
// empty, and a Password): another program emptied or rewrote the file since
// "Load config". The patch checks the file as it stands under the lock
// (patched, it would restart the service as a client without an account),
// and the copy checks the bytes it saves (config.ini.offline is the only
// copy of the client's own configuration).
void RequireAccount(const SettingsStore& settings, const char* failure) {
    const SettingValue user = settings.Get(SettingKeys::User);
    if (!user.IsEmpty() && !user.AsString().empty() && !settings.Get(SettingKeys::Password).IsEmpty()) return;
    MakeLogRecord(LogLevelWarning) << "The client's config.ini no longer holds its User or Password; it is left "
                                      "as it is";
    throw Exception(failure, kErrorGeneral);
}

// The copies of an old client's files, made only when every file to copy is
// there, so that a missing file leaves no half set of copies behind, and of
// a config.ini only when the bytes copied hold the client's account. With
// `keepExisting` (the client is still patched by an earlier seed load, so
// its files are no longer the originals) a copy that is there already is
// kept: it is the only one of the original.
void CopyOfflineFiles(const std::string& configPath, const std::string& brandingPath, bool keepExisting) {
    std::vector<std::string> sources;
    for (const std::string& path : {configPath, brandingPath}) {
        const std::string copy = path + kOfflineSuffix;
        std::error_code error;
        if (keepExisting && std::filesystem::exists(copy, error)) {
            MakeLogRecord(LogLevelLog) << "Kept " << copy << " of an earlier seed load";
            continue;
        }
        if (error) throw std::filesystem::filesystem_error("cannot copy file", path, copy, error);
        sources.push_back(path);
    }
    for (const std::string& path : sources) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            throw std::filesystem::filesystem_error(
                "cannot copy file", path, path + kOfflineSuffix,
                error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
        }
    }
    const std::function<void(const std::string&)> holdsAccount = [](const std::string& bytes) {
        RequireAccount(ConfigFileSettings::LoadFromBytes(bytes), "Unable to copy config");
    };
    for (const std::string& path : sources) {
        CopyFileReplacing(path, path + kOfflineSuffix, path == configPath ? holdsAccount : nullptr);
    }
}

// A first seed load of an old client starts the schedule file afresh: one
// that an earlier, finished seed load left may name schedules deleted since,
// and a run after a failed one writes after the blocks it finds. A folder
// there is no file of a seed load; it is left for the write to refuse.
void RemoveEarlierScheduleFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found || std::filesystem::is_directory(status)) return;
    const bool removed = !error && std::filesystem::remove(path, error);
    if (error) throw std::filesystem::filesystem_error("cannot remove file", path, error);
    if (removed) MakeLogRecord(LogLevelLog) << "Removed " << path << " of an earlier seed load";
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

SeedWorkerPort::~SeedWorkerPort() = default;

SeedProcedure::SeedProcedure(SeedWorkerPort& worker, SeedEnvironment& environment, const SeedTimings& timings)
    : worker_(worker), environment_(environment), timings_(timings) {}

SeedProcedure::~SeedProcedure() = default;

void LogSeedLoadFailure() noexcept {
    try {
        try {
            throw;
        } catch (const Exception& error) {
            MakeLogRecord(LogLevelError) << "Failed to perform seed load: " << SingleLine(error.what()) << " ("
                                         << error.GetCode() << ")";
        } catch (const std::exception& error) {
            MakeLogRecord(LogLevelError) << "Failed to perform seed load: " << SingleLine(error.what());
        } catch (...) {
            MakeLogRecord(LogLevelError) << "Failed to perform seed load: Unknown error";
        }
    } catch (...) {
        // The log could not take the line; the outcome still reaches the GUI.
    }
}

bool SeedProcedure::Run() {
    worker_.NotifyStarted();
    bool succeeded = false;
    try {
        Perform();
        succeeded = true;
    } catch (...) {
        LogSeedLoadFailure();
    }
    worker_.NotifyFinished(succeeded);
    return succeeded;
}

void SeedProcedure::Perform() {
    TerminateClientProcess();
    FindClientDirectory();
    LoadConfig();
    GetSettingsAndConnect();
    if (oldClient_) CopySettingsFiles();
    PatchConfig();
    RestartService();
    WaitServiceInitialization();
    StartBackup();
    WaitBackupStarted();
    WaitBackupFinished();
    SaveCredentials();
}

void SeedProcedure::TerminateClientProcess() {
    LogStep("Terminate KQ");
    TerminateProcessByName(kClientProcessMark, environment_);
}

void SeedProcedure::FindClientDirectory() {
    LogStep("Find KQ directory");
    if (!FindBackupClientDirectory(clientDirectory_, environment_)) {
        throw Exception("KQ directory is not found", kErrorGeneral);
    }
    MakeLogRecord(LogLevelLog) << "KQ directory is " << clientDirectory_;
}

void SeedProcedure::LoadConfig() {
    LogStep("Load config");
    configPath_ = JoinPath(clientDirectory_, kConfigFileName);
    brandingPath_ = JoinPath(clientDirectory_, kBrandingFileName);
    schedulePath_ = JoinPath(clientDirectory_, kScheduleFileName);
    config_ = std::make_unique<ConfigFileSettings>(configPath_, false);
    config_->SetBeforeReplaceForTesting(beforeConfigReplaced_);
    settings_ = config_->Load();
    if (!GetOwnDirectory(ownDirectory_, environment_)) throw Exception("Own directory is not found", kErrorGeneral);
}

void SeedProcedure::GetSettingsAndConnect() {
    LogStep("Get settings");
    SettingsHelper helper(settings_);
    user_ = helper.GetUser();
    password_ = helper.GetPassword();
    // The user names a folder below the program's own: it must be one
    // plain folder name.
    if (!SettingsHelper::IsSafeFolderName(user_)) throw Exception("Invalid user name", kErrorGeneral);
    Connect();
    oldClient_ = IsOldClient(*client_);
}

void SeedProcedure::CopySettingsFiles() {
    LogStep("Copy settings files");
    CopyOfflineFiles(configPath_, brandingPath_, StillSeeding());
    if (!StillSeeding()) RemoveEarlierScheduleFile(schedulePath_);
}

void SeedProcedure::PatchConfig() {
    LogStep("Patch config");
    std::map<std::string, std::string> patched;
    if (oldClient_) {
        patched[SettingKeys::Protocol] = kProtocolFileSystem;
        patched[SettingKeys::Server] = JoinPath(ownDirectory_, user_);
    }
    patched[SettingKeys::SeedingMode] = std::to_string(kSeedingModeOn);
    patched[SettingKeys::SeedingPath] = ownDirectory_;
    // One read-modify-write of config.ini under its lock, from the file as
    // it stands then, not as "Load config" read it (the connection and the
    // version read in between may each take the client's whole time-out):
    // every placed setting the file holds is written back as it reads (the
    // client's secrets enciphered, flags normalised), with the patched keys
    // set on top; a file that another program changes before the
    // replacement is patched again from what it then holds, so no value
    // that another program stored goes back. A config.ini that is gone,
    // cannot be read whole or no longer holds the client's account (another
    // program emptied or rewrote it) is left alone: the seed load fails
    // before the service is restarted.
    const bool written = config_->Update([this, &patched](SettingsStore& settings) {
        RequireAccount(settings, "Unable to patch config");
        if (oldClient_) {
            settings.GetForWrite(SettingKeys::Protocol).SetString(patched[SettingKeys::Protocol]);
            settings.GetForWrite(SettingKeys::Server).SetString(patched[SettingKeys::Server]);
        }
        settings.GetForWrite(SettingKeys::SeedingMode).SetInt(kSeedingModeOn);
        settings.GetForWrite(SettingKeys::SeedingPath).SetString(ownDirectory_);
    });
    if (!written) throw Exception("Unable to patch config", kErrorGeneral);
    VerifyPatchedConfig(configPath_, patched);
    if (oldClient_) {
        BrandingConfig branding(BrandingStrictness::kLenient, brandingPath_);
        branding.SetValue(kBrandingBlankedForOldClients, "");
    }
}

void SeedProcedure::RestartService() {
    LogStep("Restart DV");
    client_->Shutdown();
    Wait(timings_.shutdownWait);
    TerminateProcessByName(kServiceProcessMark, environment_);
    Wait(timings_.restartWait);
    Connect();
}

void SeedProcedure::WaitServiceInitialization() {
    LogStep("Wait DV initialization");
    const auto wait = [this] { Wait(timings_.pollInterval); };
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
                  [this] { RefreshThenWait(); });
    }

    if (oldClient_) {
        WriteScheduleFile(*client_, schedulePath_,
                          StillSeeding() ? ScheduleFileMode::kAppend : ScheduleFileMode::kReplace);
    }
}

void SeedProcedure::StartBackup() {
    LogStep("Start backup");
    std::unique_ptr<Iterator<BackupApi::PluginInterface>> plugins(client_->EnumeratePlugins());
    int started = 0;
    // A name the table does not know starts "UndefinedBackupPlugin", which
    // no session can be matched to.
    while (plugins->Next()) {
        std::unique_ptr<BackupApi::PluginInterface> plugin(plugins->Current());
        if (!plugin) continue;
        const int pluginId = BackupApi::PluginIdFromName(plugin->GetName());
        client_->StartBackup(pluginId);
        ++started;
        if (pluginId != 0) startedIds_.insert(pluginId);
    }
    if (started == 0) throw Exception("No plugins to back up", kErrorGeneral);
}

void SeedProcedure::WaitBackupStarted() {
    LogStep("Wait backup started");
    const Deadline deadline(timings_.backupStartBound);
    RefreshProgress();
    PollUntil(deadline, "The backup has not started", [this] { return !IsIdle(); }, [this] { RefreshThenWait(); });
}

void SeedProcedure::WaitBackupFinished() {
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
    // that idleness is no finished backup. So every plug-in started under a
    // known id must have a backup session in the final list, or the run
    // fails. The check asks for a session, not for a successful one: an
    // "Interrupted" or failed session of the plug-in satisfies it, and the
    // finish page shows that row, as the service reported it, under
    // "Finished!".
    const std::vector<std::string> missing = PluginsWithoutBackupSession(startedIds_, finalSessions);
    worker_.SetSessions(std::move(finalSessions));
    if (!missing.empty()) {
        throw Exception("The backup service lists no backup session for " + JoinNames(missing), kErrorGeneral);
    }
}

void SeedProcedure::SaveCredentials() {
    LogStep("Save username/password");
    ConfigFileSettings userConfig(JoinPath(JoinPath(ownDirectory_, user_), kConfigFileName), false);
    SettingsStore userSettings = userConfig.Load();
    userSettings.GetForWrite(SettingKeys::User).SetString(user_);
    userSettings.GetForWrite(SettingKeys::Password).SetString(password_);
    userConfig.Save(userSettings);
    LogStep("Exit");
}

void SeedProcedure::Connect() {
    std::shared_ptr<BackupApi::IBackupClient> client = ConnectBackupService(
        user_, password_, environment_, timings_.clientTimeoutSeconds, timings_.clientRetryPause);
    // The worker lets its hold on the previous client go, and the last hold,
    // the procedure's own, goes with the assignment below: the previous
    // client is destroyed there. Every object taken from it is gone by now.
    worker_.SetClient(client);
    client_ = std::move(client);
}

void SeedProcedure::RefreshThenWait() {
    RefreshProgress();
    Wait(timings_.pollInterval);
}

void SeedProcedure::RefreshProgress() {
    client_->GetBackupProgress(progress_);
    worker_.PublishProgress(progress_);
}

bool SeedProcedure::IsIdle() const {
    return BackupApi::ProgramStatusFromName(progress_.programStatus) == BackupApi::kProgramStatusIdle;
}

bool SeedProcedure::StillSeeding() const { return SettingsHelper(settings_).IsSeedingMode(); }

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
