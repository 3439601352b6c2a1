#include "seedload/SeedEnvironment.h"

#include "OpenBackupApi/BackupClient.h"
#include "foundation/BrandingConfig.h"
#include "foundation/Process.h"

namespace {

class SystemSeedEnvironment : public SeedEnvironment {
public:
    bool FindProcessDirectory(const std::string& marker, std::string& directory) override {
        ProcessLauncher processes;
        return ::FindProcessDirectory(processes, marker, directory);
    }
    void KillProcess(const std::string& marker, const ProcessFilter* filter) override {
        ProcessLauncher processes;
        KillProcessByMarker(processes, marker, filter);
    }
    std::string OwnDirectory() override { return OwnProgramDirectory(); }
    std::string BrandingValue(int id, const std::string& defaultValue) override {
        // The empty path: the branding file beside the running program.
        BrandingConfig branding;
        return branding.GetValue(id, defaultValue);
    }
    std::shared_ptr<BackupApi::IBackupClient> NewServiceClient(const std::string& endpoint, int timeoutSeconds,
                                                               std::chrono::milliseconds retryPause) override {
        return std::make_shared<BackupApi::BackupClient>(endpoint.c_str(), timeoutSeconds, nullptr, retryPause);
    }
};

}  // namespace

SeedEnvironment::~SeedEnvironment() = default;

SeedEnvironment& SeedEnvironment::Default() {
    static SystemSeedEnvironment environment;
    return environment;
}
