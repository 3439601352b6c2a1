/*
 * Tests the client-location helpers against live processes and files: finding the program's own
 * folder, finding the backup client's folder from the lowest-id process whose name matches the
 * branding marker, terminating by name, copying files over a target, and connecting to the service
 * double. The fixture writes its own branding file into a temporary folder and makes it the
 * default through ScopedBrandingFile for the length of each test. Sleeper processes come from
 * seedrig::StartSleeper at chosen paths, and names built from the process id keep parallel runs
 * from matching each other's sleepers.
 */
#include "wizard/ClientLocation.h"

#include "OpenBackupApi/BackupClient.h"
#include "foundation/Exception.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/ScopedBranding.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Branding parameter that holds the name of the marker process.
const int kMarkerParameter = 21;

// A name that no other process on the machine carries.
std::string UniqueName(const std::string& stem) {
    // The counter grows within this process, so no two calls return the same name: stem "Mark"
    // with pid 4242 gives "Mark4242n1" and then "Mark4242n2".
    static int made = 0;
    return stem + std::to_string(::getpid()) + "n" + std::to_string(++made);
}

// A branding file of the test's own beside "the program", made the default.
class ClientLocationTest : public ::testing::Test {
protected:
    // Rewrites the branding file and makes it the default again, so each test sets up only the
    // parameters it needs.
    void UseBranding(const std::map<int, std::string>& parameters) {
        testsupport::WriteFile(brandingPath_, seedrig::MakeBrandingFile(parameters));
        branding_.Use(brandingPath_);
    }
    // Points at a file that is never written, so the lookup finds no branding file at all.
    void UseNoBranding() { branding_.Use(folder_.PathOf("absent.config")); }

    std::string MakeFolder(const std::string& name) {
        const std::string path = folder_.PathOf(name);
        fs::create_directories(path);
        return path;
    }

    // Declaration order is the initialisation order: folder_ must exist before brandingPath_ is
    // derived from it, and brandingPath_ before branding_ uses it.
    testsupport::TempFolder folder_{"clientlocation"};
    const std::string brandingPath_ = folder_.PathOf("branding.config");
    testsupport::ScopedBrandingFile branding_{brandingPath_};
};

TEST_F(ClientLocationTest, OwnDirectoryIsTheExecutablesFolder) {
    std::string directory;
    ASSERT_TRUE(GetOwnDirectory(directory));
    // /proc/self/exe is the Linux link to the running executable, so this compares against an
    // independent source.
    EXPECT_EQ(directory, fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(ClientLocationTest, ClientDirectoryIsThatOfTheLowestProcessWithTheMarker) {
    const std::string marker = UniqueName("Mark");
    UseBranding({{kMarkerParameter, marker}});  // ".exe" is appended by the branding layer
    const std::string first = MakeFolder("first");
    const std::string second = MakeFolder("second");
    std::shared_ptr<Process> a = seedrig::StartSleeper(first + "/" + marker + ".exe");
    std::shared_ptr<Process> b = seedrig::StartSleeper(second + "/" + marker + ".exe");
    // Process ids decide the expected folder, not the start order.
    const std::string lower = a->GetId() < b->GetId() ? first : second;

    std::string directory;
    ASSERT_TRUE(FindBackupClientDirectory(directory));
    EXPECT_EQ(directory, lower);
    a->Kill();
    b->Kill();
}

TEST_F(ClientLocationTest, MarkerDifferingInCaseDoesNotMatch) {
    const std::string marker = UniqueName("Mark");
    std::string upper = marker;
    // The branding marker differs from the sleeper's name only in the case of its first letter, so
    // the match must be case-sensitive.
    upper[0] = 'm';
    UseBranding({{kMarkerParameter, upper + ".exe"}});
    std::shared_ptr<Process> sleeper = seedrig::StartSleeper(MakeFolder("client") + "/" + marker + ".exe");

    std::string directory;
    EXPECT_FALSE(FindBackupClientDirectory(directory));
    sleeper->Kill();
}

TEST_F(ClientLocationTest, WithoutBrandingTheMarkerIsMiravane) {
    UseNoBranding();
    const std::string client = MakeFolder("client");
    std::shared_ptr<Process> sleeper = seedrig::StartSleeper(client + "/Miravane.exe");

    std::string directory;
    ASSERT_TRUE(FindBackupClientDirectory(directory));
    // Another test's stand-in may run with a lower id; every match lies in
    // a folder holding the marker.
    EXPECT_TRUE(fs::exists(directory + "/Miravane.exe")) << directory;
    sleeper->Kill();
}

TEST_F(ClientLocationTest, TerminateKillsOnlyTheLowestMatch) {
    const std::string name = UniqueName("Sleeper");
    std::shared_ptr<Process> a = seedrig::StartSleeper(MakeFolder("a") + "/" + name);
    std::shared_ptr<Process> b = seedrig::StartSleeper(MakeFolder("b") + "/" + name);
    // Process ids decide which sleeper the first call must hit.
    std::shared_ptr<Process> lower = a->GetId() < b->GetId() ? a : b;
    std::shared_ptr<Process> higher = a->GetId() < b->GetId() ? b : a;

    TerminateProcessByName(name);
    EXPECT_TRUE(lower->Wait(5000));
    // One call ends at most one process: the higher match keeps running.
    EXPECT_TRUE(higher->IsRunning());

    TerminateProcessByName(name);
    EXPECT_TRUE(higher->Wait(5000));
    TerminateProcessByName(name);  // none left: nothing happens
}

TEST_F(ClientLocationTest, TerminateNeverKillsTheCallingProcess) {
    // The last three parts of the test program's own path: a text that only
    // this program holds, and a stand-in placed below the same three parts.
    const fs::path ownPath = fs::read_symlink("/proc/self/exe");
    // tail is the test binary's grandparent folder, parent folder and file name; the sleeper runs
    // at the same tail under the temporary folder, so both this process and the sleeper match the
    // name.
    const fs::path tail =
        ownPath.parent_path().parent_path().filename() / ownPath.parent_path().filename() / ownPath.filename();
    fs::create_directories(folder_.Path() / tail.parent_path());
    std::shared_ptr<Process> other = seedrig::StartSleeper((folder_.Path() / tail).string());

    // The sleeper must be the one killed; ending this process would stop the test before the
    // expectation runs.
    TerminateProcessByName(tail.string());
    EXPECT_TRUE(other->Wait(5000));
}

TEST_F(ClientLocationTest, CopyReplacesTheTargetWhole) {
    const std::string source = folder_.PathOf("source");
    const std::string target = folder_.PathOf("target");
    // Twelve bytes with CR LF and a NUL show that the copy is byte for byte and not a text copy.
    testsupport::WriteFile(source, std::string("new\r\n\0bytes", 12));
    testsupport::WriteFile(target, "an older and longer content");

    // The target was longer than the source; afterwards it must equal the source with no leftover
    // tail.
    CopyFileReplacing(source, target);
    EXPECT_EQ(testsupport::ReadFile(target), std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(testsupport::ReadFile(source), std::string("new\r\n\0bytes", 12));

    // A target that does not exist yet is created.
    CopyFileReplacing(source, folder_.PathOf("fresh"));
    EXPECT_EQ(testsupport::ReadFile(folder_.PathOf("fresh")), std::string("new\r\n\0bytes", 12));
}

TEST_F(ClientLocationTest, CopyOfAMissingSourceFailsAndKeepsTheTarget) {
    const std::string target = folder_.PathOf("target");
    testsupport::WriteFile(target, "kept");
    // A missing source throws and leaves the old target as it was.
    EXPECT_THROW(CopyFileReplacing(folder_.PathOf("missing"), target), fs::filesystem_error);
    EXPECT_EQ(testsupport::ReadFile(target), "kept");
    // A target whose folder does not exist throws as well.
    EXPECT_THROW(CopyFileReplacing(target, folder_.PathOf("no-folder/target")), fs::filesystem_error);
}

// answer is the code the service double returns to Authorize; connects tells whether
// ConnectBackupService must then succeed.
struct AuthorizeCase {
    const char* name;
    int answer;
    bool connects;
};

// gtest prints a parameter through PrintTo, so failures show the case name.
void PrintTo(const AuthorizeCase& c, std::ostream* out) { *out << c.name; }

class ConnectBackupServiceTest : public ::testing::TestWithParam<AuthorizeCase> {};

TEST_P(ConnectBackupServiceTest, AcceptsZeroAnd404Only) {
    seedrig::MachineSetup setup;
    // Neither the marker nor the client process runs; only the service double answers.
    setup.startMarker = false;
    setup.startClientProcess = false;
    setup.scenario = "authorize_code: " + std::to_string(GetParam().answer);
    seedrig::SeedMachine machine(setup);
    testsupport::ScopedBrandingFile branding(machine.DiskBrandingPath());

    if (GetParam().connects) {
        std::shared_ptr<BackupApi::BackupClient> client = ConnectBackupService("alice", "secret", 5);
        ASSERT_TRUE(client);
        EXPECT_EQ(client->GetPort(), std::to_string(machine.Port()));
        // On success exactly Authorize and then TakeControl are called.
        EXPECT_EQ(machine.CalledMethods(), (std::vector<std::string>{"Authorize", "TakeControl"}));
    } else {
        // A refusal throws code 101 with "Unable to authorize", and TakeControl is never reached.
        testsupport::ExpectThrows([] { ConnectBackupService("alice", "secret", 5); }, 101, "Unable to authorize");
        EXPECT_EQ(machine.CalledMethods(), (std::vector<std::string>{"Authorize"}));
    }
}

// Only the answers 0 and 404 connect; 204 and 403 must fail.
INSTANTIATE_TEST_SUITE_P(Answers, ConnectBackupServiceTest,
                         ::testing::Values(AuthorizeCase{"Success", 0, true}, AuthorizeCase{"Already", 404, true},
                                           AuthorizeCase{"Refused", 204, false},
                                           AuthorizeCase{"NotFoundElsewhere", 403, false}),
                         [](const ::testing::TestParamInfo<AuthorizeCase>& info) {
                             // The name becomes the test suffix, for example
                             // Answers/ConnectBackupServiceTest.AcceptsZeroAnd404Only/Success.
                             return std::string(info.param.name);
                         });

}  // namespace
