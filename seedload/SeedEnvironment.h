#pragma once
// What the seed load and the launcher reach outside their own files: the
// running processes, the branding values beside the program, and the client
// of the backup service. The procedure (SeedProcedure), the client location
// and connection functions and the launcher reach the machine only through
// one SeedEnvironment handed to them, the way a LevelDB database is handed
// its Env.
//
// Like Env, it hands out primitives and no policy: which process marks the
// client, which one is killed, which client is old and where the program's
// own folder lies are decided above it (ProcessSearch.h, SeedClientSearch.h,
// ClientVersion.h), so every test runs the real rules over the primitives
// of a test environment.
//
// SeedEnvironment::Default() is the real machine, for the programs. A test
// environment derives from SeedEnvironment and hands out a table of
// processes, a branding file and a client of its own; a call added here
// later must be implemented there too, so no in-process test reaches the
// real machine by accident.
//
// The environment owns what it hands out by reference (the process table);
// the caller owns the clients it makes. Calls come from the caller's
// thread; the default environment keeps no state of its own and may be used
// from any thread.

#include <chrono>
#include <memory>
#include <string>

class ProcessLauncher;

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

class SeedEnvironment {
public:
    virtual ~SeedEnvironment();

    // The running processes: the snapshot, opening one by id (-1: the
    // calling program) and starting a program. Failures are the process
    // layer's Exception (101).
    virtual ProcessLauncher& Processes() = 0;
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
