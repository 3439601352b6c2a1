#pragma once
// Every wait of the seed-load procedure, in one value that is handed to the
// procedure when it is made (SeedProcedure's constructor).
//
// The programs use the default-constructed value: the procedure's own waits
// around the service restart, its poll interval and idle confirmation, the
// client's retry budget and retry pause, and the bounds after which a wait
// that the service never ends gives up. Tests hand in a scaled-down copy;
// nothing in the shipped programs reads a switch that changes these values.

#include "OpenBackupApi/RemoteCallDefaults.h"

#include <chrono>

// How long the client retries a call over transport failures, in seconds:
// the programs' value for every connection to the service.
constexpr int kBackupClientTimeoutSeconds = 120;

struct SeedTimings {
    // After asking the service to shut down, before its process is killed.
    std::chrono::milliseconds shutdownWait{5000};
    // After killing the service process, before connecting again. Not
    // shortened when the service comes back earlier.
    std::chrono::milliseconds restartWait{70000};
    // Between two polls of every wait loop.
    std::chrono::milliseconds pollInterval{1000};
    // The second look at an idle service before the backup counts as done.
    std::chrono::milliseconds idleConfirmation{30000};
    // Retry budget of the client's calls over transport failures, in whole
    // seconds (the client's time-out).
    int clientTimeoutSeconds = kBackupClientTimeoutSeconds;
    // The client's pause before each retry of a call.
    std::chrono::milliseconds clientRetryPause{BackupApi::kRemoteCallRetryPause};
    // How long the restarted service may take to report Running.
    std::chrono::milliseconds serviceRunningBound{std::chrono::minutes(15)};
    // How long the service may take to become idle after the running
    // operation was cancelled.
    std::chrono::milliseconds cancelBound{std::chrono::minutes(15)};
    // How long the started backup may take to leave Idle.
    std::chrono::milliseconds backupStartBound{std::chrono::minutes(15)};
};
