#pragma once
// The environment that in-process tests hand the seed load and the
// launcher: a made-up process table (testsupport::FakeProcessTable) in
// place of the machine's, the branding values of a branding file of the
// test's own, and a real client of the service (over TCP, to the double on
// a thread of the test). It derives from SeedEnvironment itself, not from a
// wrapper of the real machine: a call added to the environment later must
// be written here too, so an in-process test never reaches the real
// machine by accident.
//
// One thread at a time uses it (the procedure's, or the test's).

#include "seedload/SeedEnvironment.h"
#include "testsupport/FakeProcessTable.h"

#include <cstdint>
#include <functional>
#include <string>

namespace seedrig {

class TestSeedEnvironment : public SeedEnvironment {
public:
    // `ownProgram` is the calling program's image path (its folder is the
    // program's own), the table's first entry (id 100); `brandingPath` the
    // branding file whose values the environment hands out (a missing file
    // gives the defaults).
    TestSeedEnvironment(const std::string& ownProgram, std::string brandingPath);

    testsupport::FakeProcessTable& Table() { return table_; }
    // The calling program's id in the table.
    int32_t OwnId() const { return ownId_; }
    // Runs before every client that the environment makes, on the caller's
    // thread: a test's moment between the procedure's reads and writes.
    void SetBeforeNewClient(std::function<void()> hook) { beforeNewClient_ = std::move(hook); }

    ProcessLauncher& Processes() override { return table_; }
    std::string BrandingValue(int id, const std::string& defaultValue) override;
    std::shared_ptr<BackupApi::IBackupClient> NewServiceClient(const std::string& endpoint, int timeoutSeconds,
                                                               std::chrono::milliseconds retryPause) override;

private:
    testsupport::FakeProcessTable table_;
    int32_t ownId_;
    std::string brandingPath_;
    std::function<void()> beforeNewClient_;
};

}  // namespace seedrig
