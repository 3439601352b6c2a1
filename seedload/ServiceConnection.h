#pragma once
// The authorised connection to the backup service that the seed load and
// the launcher hold: a client of the service at "TCP:127.0.0.1:" + branding
// parameter 20 (default "5314"), logged in with the client's credentials and
// holding control of the service.
//
// Runs on the caller's thread and blocks it; keeps no state.

#include "OpenBackupApi/RemoteCall.h"

#include <chrono>
#include <memory>
#include <string>

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

class SeedEnvironment;

// How long the client retries a call over transport failures, in seconds:
// the programs' value for every connection to the service.
constexpr int kBackupClientTimeoutSeconds = 120;

// A new client made by `environment`, authorised with the credentials (an
// answer of 0 or 404) and holding control. Exception("Unable to authorize",
// 101) when the service refuses or cannot be reached within the time-out; a
// failed TakeControl is the client's BackupApi::BackupClientException.
std::shared_ptr<BackupApi::IBackupClient> ConnectBackupService(
    SeedEnvironment& environment, const std::string& user, const std::string& password,
    int timeoutSeconds = kBackupClientTimeoutSeconds,
    std::chrono::milliseconds retryPause = BackupApi::kRemoteCallRetryPause);
