/*
 * Builds a loopback endpoint from the branding's service port, has the environment make a client
 * for it, logs in and takes control. The caller gets back a client that already holds control, or
 * it gets an exception and no client.
 */
#include "seedload/ServiceConnection.h"

#include "OpenBackupApi/IBackupClient.h"
#include "foundation/BrandingConfig.h"
#include "foundation/Exception.h"

namespace {

const char kDefaultPort[] = "5314";
const char kEndpointPrefix[] = "TCP:127.0.0.1:";

}  // namespace

std::shared_ptr<BackupApi::IBackupClient> ConnectBackupService(const std::string& user, std::string password,
                                                               SeedEnvironment& environment, int timeoutSeconds,
                                                               std::chrono::milliseconds retryPause) {
    const std::string endpoint = kEndpointPrefix + environment.BrandingValue(kBrandingServicePort, kDefaultPort);
    std::shared_ptr<BackupApi::IBackupClient> client =
        environment.NewServiceClient(endpoint, timeoutSeconds, retryPause);
    const int result = client->Authorize(user.c_str(), password.c_str(), 0, "");
    // Any answer other than 0 or 404 becomes an Exception with kErrorGeneral, and TakeControl is
    // never reached.
    if (result != 0 && result != 404) throw Exception("Unable to authorize", kErrorGeneral);
    client->TakeControl();
    return client;
}
