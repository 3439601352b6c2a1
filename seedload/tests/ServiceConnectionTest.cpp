// The file copy, the connection to the service and the seed load's
// timings, in the test's own process (the double on a thread of the test).

#include "seedload/FileCopy.h"
#include "seedload/SeedTimings.h"
#include "seedload/ServiceConnection.h"

#include "OpenBackupApi/BackupClient.h"
#include "seedload/SeedEnvironment.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/ScriptedMachine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(SeedTimingsTest, ProgramsUseTheirRealWaits) {
    const SeedTimings timings;
    EXPECT_EQ(timings.shutdownWait, std::chrono::milliseconds(5000));
    EXPECT_EQ(timings.restartWait, std::chrono::milliseconds(70000));
    EXPECT_EQ(timings.pollInterval, std::chrono::milliseconds(1000));
    EXPECT_EQ(timings.idleConfirmation, std::chrono::milliseconds(30000));
    EXPECT_EQ(timings.clientTimeoutSeconds, 120);
    EXPECT_EQ(timings.clientRetryPause, std::chrono::milliseconds(1000));
}

class FileCopyTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder_{"filecopy"};
};

TEST_F(FileCopyTest, CopyReplacesTheTargetWhole) {
    const std::string source = folder_.PathOf("source");
    const std::string target = folder_.PathOf("target");
    testsupport::WriteFile(source, std::string("new\r\n\0bytes", 12));
    testsupport::WriteFile(target, "an older and longer content");

    CopyFileReplacing(source, target);
    EXPECT_EQ(testsupport::ReadFile(target), std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(testsupport::ReadFile(source), std::string("new\r\n\0bytes", 12));

    CopyFileReplacing(source, folder_.PathOf("fresh"));
    EXPECT_EQ(testsupport::ReadFile(folder_.PathOf("fresh")), std::string("new\r\n\0bytes", 12));
}

TEST_F(FileCopyTest, CopyOfAMissingSourceFailsAndKeepsTheTarget) {
    const std::string target = folder_.PathOf("target");
    testsupport::WriteFile(target, "kept");
    EXPECT_THROW(CopyFileReplacing(folder_.PathOf("missing"), target), fs::filesystem_error);
    EXPECT_EQ(testsupport::ReadFile(target), "kept");
    EXPECT_THROW(CopyFileReplacing(target, folder_.PathOf("no-folder/target")), fs::filesystem_error);
}

struct AuthorizeCase {
    const char* name;
    int answer;
    bool connects;
};

void PrintTo(const AuthorizeCase& c, std::ostream* out) { *out << c.name; }

class ConnectBackupServiceTest : public ::testing::TestWithParam<AuthorizeCase> {};

TEST_P(ConnectBackupServiceTest, AcceptsZeroAnd404Only) {
    seedrig::MachineSetup setup;
    setup.startMarker = false;
    setup.startClientProcess = false;
    setup.scenario = "authorize_code: " + std::to_string(GetParam().answer);
    seedrig::ScriptedMachine machine(setup);
    SeedEnvironment& environment = machine.Environment();

    if (GetParam().connects) {
        std::shared_ptr<BackupApi::IBackupClient> client = ConnectBackupService("alice", "secret", environment, 5);
        ASSERT_TRUE(client);
        auto* made = dynamic_cast<BackupApi::BackupClient*>(client.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetPort(), std::to_string(machine.Service()->Port()));
        EXPECT_EQ(machine.CalledMethods(), (std::vector<std::string>{"Authorize", "TakeControl"}));
    } else {
        testsupport::ExpectThrows([&] { ConnectBackupService("alice", "secret", environment, 5); }, 101,
                                  "Unable to authorize");
        EXPECT_EQ(machine.CalledMethods(), (std::vector<std::string>{"Authorize"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ConnectBackupServiceTest,
                         ::testing::Values(AuthorizeCase{"Success", 0, true}, AuthorizeCase{"Already", 404, true},
                                           AuthorizeCase{"Refused", 204, false},
                                           AuthorizeCase{"NotFoundElsewhere", 403, false}),
                         [](const ::testing::TestParamInfo<AuthorizeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
