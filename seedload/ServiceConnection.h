#pragma once
// The authorised connection to the backup service that the seed load and
// the launcher hold: a client of the service at "TCP:127.0.0.1:" + branding
// parameter 20 (default "5314"), logged in with the client's credentials and
// holding control of the service.
//
// Runs on the caller's thread and blocks it (the first call opens the
// connection, and the client retries it for its time-out); keeps no state.

#include "OpenBackupApi/RemoteCallDefaults.h"
#include "seedload/SeedEnvironment.h"
#include "seedload/SeedTimings.h"

#include <chrono>
#include <memory>
#include <string>

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

// A new client made by `environment`, authorised with the credentials (an
// answer of 0 or 404) and holding control. Exception("Unable to authorize",
// 101) when the service refuses or cannot be reached within the time-out; a
// failed TakeControl is the client's BackupApi::BackupClientException.
std::shared_ptr<BackupApi::IBackupClient> ConnectBackupService(
    const std::string& user, std::string password, SeedEnvironment& environment = SeedEnvironment::Default(),
    int timeoutSeconds = kBackupClientTimeoutSeconds,
    std::chrono::milliseconds retryPause = BackupApi::kRemoteCallRetryPause);
