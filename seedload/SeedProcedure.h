#pragma once
// The seed-load procedure: turns the installed backup client into a seeding
// client and drives its first backup onto the disk the program runs from.
//
// In order: stop the client's own process, find the client's folder, read
// its config.ini, connect to the backup service and take control, patch
// config.ini for seeding (older clients: keep ".offline" copies, switch to a
// file-system server beside the program, blank a branding value), restart the
// service, wait until it runs and is idle, (older clients: move the schedules
// into "RunOnce.cmd.offline"), start a backup of every plug-in, follow it
// once per poll interval until the service stays idle, collect the sessions
// (the run fails unless each plug-in started under a known id has a backup
// session among them, in whatever state: an interrupted or failed one
// counts), and save the credentials in a folder named after the user beside
// the program. Every step that names itself writes one line at level Log.
//
// It runs once, on the worker's thread, reaches the GUI only through the
// SeedWorkerPort and the machine (the processes, from which it also learns
// its own folder; the branding values; the service's client) only through
// the SeedEnvironment; the client's files it reads and writes itself.
// Nothing is undone after a failure: the procedure writes one Error line
// ("Failed to perform seed load: ...") and reports false. The user is then
// asked to run the program again; a run that finds the client still patched
// by an earlier one (seeding mode on in config.ini) keeps the ".offline"
// copies that are there and writes the schedules after those that
// "RunOnce.cmd.offline" holds, since the originals that the earlier run
// saved exist nowhere else. So a first run (seeding mode off) replaces the
// copies and removes a "RunOnce.cmd.offline" that an earlier, finished seed
// load left, before it patches anything: what a run after it finds is what
// this seed load saved. No copy of config.ini is saved without the client's
// User and Password.
// Every wait goes through the port's interruptible wait and every wait loop
// is bounded (SeedTimings), except the loop that follows a running backup,
// which reports progress on every pass.

#include "OpenBackupApi/model/BackupProgress.h"
#include "config/ConfigFileSettings.h"
#include "config/SettingsStore.h"
#include "seedload/SeedTimings.h"
#include "seedload/SeedWorkerPort.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

class SeedEnvironment;

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

// Writes the Error line of a failed seed load for the exception being
// handled: "Failed to perform seed load: " and its text on one line, then
// " (<code>)" for an Exception; "Unknown error" in place of the text for
// what is no standard exception. Only inside a catch block. Lets nothing
// out.
void LogSeedLoadFailure() noexcept;

class SeedProcedure {
public:
    // The worker and the environment must outlive the procedure. The
    // programs hand in SeedEnvironment::Default() and the default timings.
    SeedProcedure(SeedWorkerPort& worker, SeedEnvironment& environment, const SeedTimings& timings);
    SeedProcedure(const SeedProcedure&) = delete;
    SeedProcedure& operator=(const SeedProcedure&) = delete;
    ~SeedProcedure();

    // Notifies the start, performs the procedure, logs a failure, notifies
    // the outcome and returns it. Lets no exception out.
    bool Run();

    // Runs in every write of the client's config.ini, after the new bytes
    // are in their temporary file and before the check that the file is
    // still what was read: tests change the file there as another program
    // would (ConfigFileSettings::SetBeforeReplaceForTesting).
    void SetBeforeConfigReplacedForTesting(std::function<void()> hook) { beforeConfigReplaced_ = std::move(hook); }

private:
    // The steps of Perform, in order, each one logged step (or a few) of
    // the procedure; they hand on what they found in the members below.
    void Perform();
    void TerminateClientProcess();
    void FindClientDirectory();
    void LoadConfig();
    void GetSettingsAndConnect();
    void CopySettingsFiles();
    void PatchConfig();
    void RestartService();
    void WaitServiceInitialization();
    void StartBackup();
    void WaitBackupStarted();
    void WaitBackupFinished();
    void SaveCredentials();

    // One GetBackupProgress into the procedure's record, then handed to the
    // worker.
    void RefreshProgress();
    bool IsIdle() const;
    // config.ini was in seeding mode when "Load config" read it: an earlier
    // seed load patched the client, and its offline copies and schedule file
    // are kept.
    bool StillSeeding() const;
    // Two idle readings one idle confirmation apart.
    bool IsBackupFinished();
    // Waits through the worker; Exception 101 when the worker is going away.
    void Wait(std::chrono::milliseconds duration);
    void Connect();
    void RefreshThenWait();

    SeedWorkerPort& worker_;
    SeedEnvironment& environment_;
    const SeedTimings timings_;
    std::function<void()> beforeConfigReplaced_;
    std::shared_ptr<BackupApi::IBackupClient> client_;
    BackupApi::BackupProgress progress_;

    // What the steps found.
    std::string clientDirectory_;
    std::string configPath_;
    std::string brandingPath_;
    std::string schedulePath_;
    std::string ownDirectory_;
    std::unique_ptr<ConfigFileSettings> config_;
    SettingsStore settings_;
    std::string user_;
    std::string password_;
    bool oldClient_ = false;
    // The plug-ins started under an id of the table: each must have a
    // backup session at the end.
    std::set<int> startedIds_;
};
