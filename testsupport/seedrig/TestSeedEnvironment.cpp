/*
 * Implements the test environment's overrides: the fake process table serves as the process
 * launcher, each branding lookup reads the test's branding file afresh, and each service client is
 * a real client made after the test's hook has run.
 */
#include "testsupport/seedrig/TestSeedEnvironment.h"

#include "OpenBackupApi/BackupClient.h"
#include "foundation/BrandingConfig.h"

namespace seedrig {

// The initialiser calls table_ before it sets ownId_; this works because table_ is declared first
// in the class, so the program becomes the table's first entry.
TestSeedEnvironment::TestSeedEnvironment(const std::string& ownProgram, std::string brandingPath)
    : ownId_(table_.Add(ownProgram)), brandingPath_(std::move(brandingPath)) {
    table_.SetSelf(ownId_);
}

std::string TestSeedEnvironment::BrandingValue(int id, const std::string& defaultValue) {
    BrandingConfig branding(BrandingStrictness::kLenient, brandingPath_);
    return branding.GetValue(id, defaultValue);
}

std::shared_ptr<BackupApi::IBackupClient> TestSeedEnvironment::NewServiceClient(const std::string& endpoint,
                                                                                int timeoutSeconds,
                                                                                std::chrono::milliseconds retryPause) {
    if (beforeNewClient_) beforeNewClient_();
    return std::make_shared<BackupApi::BackupClient>(endpoint.c_str(), timeoutSeconds, nullptr, retryPause);
}

}  // namespace seedrig
