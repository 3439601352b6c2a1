#pragma once
// What the seed load reaches outside its own files: the running processes,
// the program's own folder, the branding values beside the program, and the
// client of the backup service. The procedure (SeedProcedure) and the
// connection (ServiceConnection.h) reach the machine only through one
// SeedEnvironment handed to them, the way a LevelDB database is handed its
// Env.
//
// SeedEnvironment::Default() is the real machine, for the programs. Tests
// derive from SeedEnvironmentWrapper, which forwards every call to another
// environment, and override only what the test needs (a table of processes,
// a folder of the test's own, a branding file of the test's own).
//
// The environment does not own what it hands out; the procedure owns the
// clients it makes. Calls come from the procedure's thread; the default
// environment keeps no state and may be used from any thread.

#include "seedload/ProcessSearch.h"

#include <chrono>
#include <memory>
#include <string>

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

class SeedEnvironment {
public:
    virtual ~SeedEnvironment();

    // The folder of the running process with the lowest id whose image path
    // holds `marker` (case-sensitive). False, with `directory` unchanged,
    // when none runs.
    virtual bool FindProcessDirectory(const std::string& marker, std::string& directory) = 0;
    // Kills the running process with the lowest id whose image path holds
    // `marker` and that `filter` lets through (null: any); never the calling
    // process. Nothing is reported when none matches or the kill fails.
    virtual void KillProcess(const std::string& marker, const ProcessFilter* filter) = 0;
    // The folder of the running program. A failure is the process layer's
    // Exception (101).
    virtual std::string OwnDirectory() = 0;
    // A parameter of the branding file beside the program ("Backup.Branding
    // .config"), as BrandingConfig::GetValue gives it: `defaultValue` when
    // it is not set.
    virtual std::string BrandingValue(int id, const std::string& defaultValue) = 0;
    // A new client of the service at `endpoint` ("TCP:host:port"), which
    // retries transport failures for `timeoutSeconds`, waiting `retryPause`
    // before each retry. It connects nowhere yet.
    virtual std::shared_ptr<BackupApi::IBackupClient> NewServiceClient(const std::string& endpoint,
                                                                       int timeoutSeconds,
                                                                       std::chrono::milliseconds retryPause) = 0;

    // The real machine: /proc, the branding file beside the executable, a
    // BackupClient over TCP.
    static SeedEnvironment& Default();
};

// Forwards every call to `target`, which must outlive the wrapper.
class SeedEnvironmentWrapper : public SeedEnvironment {
public:
    explicit SeedEnvironmentWrapper(SeedEnvironment& target) : target_(target) {}

    bool FindProcessDirectory(const std::string& marker, std::string& directory) override {
        return target_.FindProcessDirectory(marker, directory);
    }
    void KillProcess(const std::string& marker, const ProcessFilter* filter) override {
        target_.KillProcess(marker, filter);
    }
    std::string OwnDirectory() override { return target_.OwnDirectory(); }
    std::string BrandingValue(int id, const std::string& defaultValue) override {
        return target_.BrandingValue(id, defaultValue);
    }
    std::shared_ptr<BackupApi::IBackupClient> NewServiceClient(const std::string& endpoint, int timeoutSeconds,
                                                               std::chrono::milliseconds retryPause) override {
        return target_.NewServiceClient(endpoint, timeoutSeconds, retryPause);
    }

    SeedEnvironment& Target() const { return target_; }

private:
    SeedEnvironment& target_;
};
