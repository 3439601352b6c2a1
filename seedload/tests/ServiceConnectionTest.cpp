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
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pins each default of a default-constructed SeedTimings to the wait the programs run with, so a
// changed default fails here; the client timeout is checked as a plain count of seconds, the other
// waits as milliseconds.
TEST(SeedTimingsTest, ProgramsUseTheirRealWaits) {
    const SeedTimings timings;
    EXPECT_EQ(timings.shutdownWait, std::chrono::milliseconds(5000));
    EXPECT_EQ(timings.restartWait, std::chrono::milliseconds(70000));
    EXPECT_EQ(timings.pollInterval, std::chrono::milliseconds(1000));
    EXPECT_EQ(timings.idleConfirmation, std::chrono::milliseconds(30000));
    EXPECT_EQ(timings.clientTimeoutSeconds, 120);
    EXPECT_EQ(timings.clientRetryPause, std::chrono::milliseconds(1000));
}

// Each test gets a fresh temporary folder built before the test body runs and dropped after it, so
// files from one test never reach another.
class FileCopyTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder_{"filecopy"};
};

TEST_F(FileCopyTest, CopyReplacesTheTargetWhole) {
    const std::string source = folder_.PathOf("source");
    const std::string target = folder_.PathOf("target");
    // The length of 12 is given so the string keeps its embedded NUL and CR LF; the target starts
    // longer than the source, so a copy that only overwrote in place would leave trailing bytes
    // and fail the check.
    testsupport::WriteFile(source, std::string("new\r\n\0bytes", 12));
    testsupport::WriteFile(target, "an older and longer content");

    CopyFileReplacing(source, target);
    EXPECT_EQ(testsupport::ReadFile(target), std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(testsupport::ReadFile(source), std::string("new\r\n\0bytes", 12));

    // A target that does not exist yet is created, with the same bytes.
    CopyFileReplacing(source, folder_.PathOf("fresh"));
    EXPECT_EQ(testsupport::ReadFile(folder_.PathOf("fresh")), std::string("new\r\n\0bytes", 12));
}

TEST_F(FileCopyTest, CopyOfAMissingSourceFailsAndKeepsTheTarget) {
    const std::string target = folder_.PathOf("target");
    testsupport::WriteFile(target, "kept");
    // Both failures must surface as std::filesystem::filesystem_error, and the first must leave
    // the existing target untouched.
    EXPECT_THROW(CopyFileReplacing(folder_.PathOf("missing"), target), fs::filesystem_error);
    EXPECT_EQ(testsupport::ReadFile(target), "kept");
    EXPECT_THROW(CopyFileReplacing(target, folder_.PathOf("no-folder/target")), fs::filesystem_error);
}

// A copy is what its original is: its owner, group and mode, whether the
// target is new or replaced (the service may run as a user of its own, and
// a copy put back must serve it).
TEST_F(FileCopyTest, CopyHasTheOwnerGroupAndModeOfTheSource) {
    // needsRoot marks cases whose owner or group differs from the writer's own; only an effective
    // user of 0 can chown to those, so they are skipped silently otherwise.
    struct Case {
        const char* name;
        bool needsRoot;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {
        {"the writer's own, 0644", false, ::geteuid(), ::getegid(), 0644},
        {"the writer's own, 0640", false, ::geteuid(), ::getegid(), 0640},
        {"another user and group", true, 65534, 65534, 0640},
        {"another group, set-group-ID", true, 0, 65534, 02750},
    };
    const std::string source = folder_.PathOf("config.ini");
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(source, "User=alice\r\n");
        ASSERT_EQ(::chown(source.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
        const std::string replaced = folder_.PathOf("replaced");
        testsupport::WriteFile(replaced, "older");
        // The replaced target starts at 0600, a mode no case uses, so a copy that kept the
        // target's mode instead of the source's fails the mode check.
        ASSERT_EQ(::chmod(replaced.c_str(), 0600), 0);
        const std::string fresh = folder_.PathOf("fresh");
        // Removing fresh before each case makes it a new file again; a missing path is no error
        // for this overload, so the first pass needs no check.
        fs::remove(fresh);

        // Each case copies both over an existing file and to a new one, since either path could
        // carry the metadata differently.
        for (const std::string& target : {replaced, fresh}) {
            CopyFileReplacing(source, target);
            struct stat info {};
            ASSERT_EQ(::stat(target.c_str(), &info), 0) << target;
            EXPECT_EQ(info.st_uid, c.owner) << target;
            EXPECT_EQ(info.st_gid, c.group) << target;
            // Masking with 07777 keeps the permission, set-ID and sticky bits and drops the file
            // type, so the 02750 case also checks that the set-group-ID bit survives.
            EXPECT_EQ(info.st_mode & 07777, c.mode) << target;
            EXPECT_EQ(testsupport::ReadFile(target), "User=alice\r\n") << target;
        }
    }
}

// A failed copy names its cause once: the system's error of the step that
// failed, with the source and the target, and keeps the target as it was.
TEST_F(FileCopyTest, AFailedCopyNamesTheSystemsErrorAndBothPaths) {
    const std::string source = folder_.PathOf("config.ini");
    // 4096 bytes is far above the 16-byte file-size limit of the "no room" case, so the write
    // fails partway through.
    testsupport::WriteFile(source, std::string(4096, 'x'));
    const std::string target = folder_.PathOf("config.ini.offline");
    testsupport::WriteFile(target, "kept");
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        int error;
        // Set up in a child process, where the copy runs; null: none.
        std::function<void()> limit;
    };
    const Case cases[] = {
        {"missing source", folder_.PathOf("missing"), target, ENOENT, nullptr},
        {"missing target folder", source, folder_.PathOf("no-folder/target"), ENOENT, nullptr},
        // A full disk, as a file-size limit that root is subject to too.
        {"no room", source, target, EFBIG,
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             struct rlimit limit;
             // Ignoring SIGXFSZ first makes an over-limit write return EFBIG instead of killing
             // the child.
             limit.rlim_cur = limit.rlim_max = 16;
             ::setrlimit(RLIMIT_FSIZE, &limit);
         }},
        // A writer that may not create files in the folder.
        {"no access", source, target, EACCES,
         [this] {
             // Root may write anywhere: the copy runs as nobody then.
             const bool root = ::geteuid() == 0;
             // chmod changes the real folder, not just the child; exit code 3 marks a failed
             // setup, distinct from the copy's outcomes 0, 1 and 2.
             if (::chmod(folder_.String().c_str(), root ? 0755 : 0555) != 0) std::_Exit(3);
             // The group is dropped before the user, since once the user id is 65534 the process
             // may no longer change its group.
             if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text is the whole what() string: the fixed prefix, the system's message for
        // the error number, then source and target in brackets.
        const std::string expected = "filesystem error: cannot copy file: " +
                                     std::error_code(c.error, std::generic_category()).message() + " [" + c.source +
                                     "] [" + c.target + "]";
        // Runs only in the death-test child, so the file-size limit and identity change never
        // reach the test process; exit 0 means the right code and text, 1 a wrong error (printed
        // to stderr), 2 no error at all.
        auto copy = [&c, &expected] {
            if (c.limit) c.limit();
            try {
                CopyFileReplacing(c.source, c.target);
            } catch (const fs::filesystem_error& error) {
                if (error.code().value() == c.error && error.what() == expected) std::_Exit(0);
                std::fprintf(stderr, "%s (%d)\n", error.what(), error.code().value());
                std::_Exit(1);
            }
            std::_Exit(2);
        };
        // The empty pattern accepts any stderr; only the exit code decides.
        EXPECT_EXIT(copy(), testing::ExitedWithCode(0), "") << expected;
        // The "no access" case leaves the folder at 0555 or 0755 after its child exits, so each
        // case resets it to 0700 before the next one and the final cleanup need to write there.
        ASSERT_EQ(::chmod(folder_.String().c_str(), 0700), 0);
        // After every failing case the target still holds its old bytes and the source is
        // unchanged.
        EXPECT_EQ(testsupport::ReadFile(target), "kept");
        EXPECT_EQ(testsupport::ReadFile(source), std::string(4096, 'x'));
    }
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 2);
}

// answer is the code the double's Authorize replies with; connects is whether ConnectBackupService
// must return a client.
struct AuthorizeCase {
    const char* name;
    int answer;
    bool connects;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const AuthorizeCase& c, std::ostream* out) { *out << c.name; }

class ConnectBackupServiceTest : public ::testing::TestWithParam<AuthorizeCase> {};

TEST_P(ConnectBackupServiceTest, AcceptsZeroAnd404Only) {
    seedrig::MachineSetup setup;
    setup.startMarker = false;
    setup.startClientProcess = false;
    // No start marker or client process is set up; the scenario only scripts the Authorize answer.
    setup.scenario = "authorize_code: " + std::to_string(GetParam().answer);
    seedrig::ScriptedMachine machine(setup);
    SeedEnvironment& environment = machine.Environment();

    if (GetParam().connects) {
        // A successful connection must be a BackupClient on the double's port, and it calls
        // TakeControl right after Authorize.
        std::shared_ptr<BackupApi::IBackupClient> client = ConnectBackupService("alice", "secret", environment, 5);
        ASSERT_TRUE(client);
        auto* made = dynamic_cast<BackupApi::BackupClient*>(client.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetPort(), std::to_string(machine.Service()->Port()));
        EXPECT_EQ(machine.CalledMethods(), (std::vector<std::string>{"Authorize", "TakeControl"}));
    } else {
        // A refused answer throws with code 101 and "Unable to authorize", and no call follows
        // Authorize.
        testsupport::ExpectThrows([&] { ConnectBackupService("alice", "secret", environment, 5); }, 101,
                                  "Unable to authorize");
        EXPECT_EQ(machine.CalledMethods(), (std::vector<std::string>{"Authorize"}));
    }
}

// Answers 0 and 404 connect while 204 and 403 must not; the generator turns each case's name into
// the test-name suffix, so names must stay unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, ConnectBackupServiceTest,
                         ::testing::Values(AuthorizeCase{"Success", 0, true}, AuthorizeCase{"Already", 404, true},
                                           AuthorizeCase{"Refused", 204, false},
                                           AuthorizeCase{"NotFoundElsewhere", 403, false}),
                         [](const ::testing::TestParamInfo<AuthorizeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
