#include "seedload/SeedEnvironment.h"

#include "OpenBackupApi/BackupClient.h"
#include "foundation/BrandingConfig.h"
#include "foundation/Process.h"

namespace {

class SystemSeedEnvironment : public SeedEnvironment {
public:
    // The process layer keeps no state between calls that is not locked, so
    // one launcher serves every thread.
    ProcessLauncher& Processes() override { return processes_; }
    std::string BrandingValue(int id, const std::string& defaultValue) override {
        // The empty path: the branding file beside the running program.
        BrandingConfig branding;
        return branding.GetValue(id, defaultValue);
    }
    std::shared_ptr<BackupApi::IBackupClient> NewServiceClient(const std::string& endpoint, int timeoutSeconds,
                                                               std::chrono::milliseconds retryPause) override {
        return std::make_shared<BackupApi::BackupClient>(endpoint.c_str(), timeoutSeconds, nullptr, retryPause);
    }

private:
    ProcessLauncher processes_;
};

}  // namespace

SeedEnvironment::~SeedEnvironment() = default;

SeedEnvironment& SeedEnvironment::Default() {
    static SystemSeedEnvironment environment;
    return environment;
}
