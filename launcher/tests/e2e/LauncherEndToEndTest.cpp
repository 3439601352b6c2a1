// The whole system as a user meets it: the disk folder laid out with
// `cmake --install` into a test machine's disk folder (the launcher, the
// real wizard as both builds, the branding file, which then names the
// double's port), the launcher run from there against the service double
// under Xvfb, and the wizard build it starts clicked through with real X
// input events (xdotool) to the finish page with its real timings (the
// service restart alone takes over a minute). A picture of each page is kept
// in the artifacts folder.
//
// The launcher exits at once and leaves the wizard to run on; this test
// takes the orphaned wizard as its own child (it is the namespace's first
// process under the isolation, and a child subreaper otherwise), so that it
// learns the wizard's exit code. The seed load kills processes by marker
// text: the test runs in a PID namespace of its own.

#include "foundation/BrandingConfig.h"
#include "foundation/Process.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"
#include "testsupport/seedrig/WizardScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const char kPassword[] = "e2e-Launch-Secret-7";
// The demo scenario's client is of version 12.1.1.12243: the current build.
const char kExpectedWizard[] = "Tamberlo.exe";

// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> one(1 << 20);
    std::vector<char> two(1 << 20);
    while (first && second) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        if (first.gcount() != second.gcount() ||
            !std::equal(one.begin(), one.begin() + first.gcount(), two.begin())) {
            return false;
        }
    }
    return first.eof() && second.eof();
}

// The argument vector a process was started with.
std::vector<std::string> CommandLineOf(int pid) {
    // Read to its end: the kernel reports no size for it.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type begin = 0;
    while (begin < bytes.size()) {
        const std::string::size_type end = bytes.find('\0', begin);
        arguments.push_back(bytes.substr(begin, end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return arguments;
}

std::string WorkingFolderOf(int pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
}

// The exit code of `pid`, a child of this process (a wizard handed to it
// when the launcher ended) that has ended: its exit status, 128 + the
// signal that ended it, or -1 when it cannot be learnt.
int ReapExitCode(int pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Kills the wizard when the test ends before it did: only that process
// (through its pidfd), never one that took over its id.
class StopWhenLeft {
public:
    explicit StopWhenLeft(std::shared_ptr<Process> process) : process_(std::move(process)) {}
    ~StopWhenLeft() {
        if (process_ && !process_->Wait(0)) {
            process_->Kill();
            process_->Wait(5000);
        }
    }

private:
    std::shared_ptr<Process> process_;
};

// The calls to the double's first instance (`first`), or to the ones the
// supervisor started after it, in order.
std::vector<std::string> CallsOf(const seedrig::SeedMachine& machine, bool first) {
    std::vector<std::string> methods;
    for (const servicedouble::JournalLine& line : machine.Service()->ReadJournal()) {
        if (line.name == "START" || line.name == "EXIT") continue;
        if ((line.instance == 1) == first) methods.push_back(line.name);
    }
    return methods;
}

std::vector<std::string> Texts(const std::vector<seedrig::LogLine>& lines, const std::string& level) {
    std::vector<std::string> texts;
    for (const seedrig::LogLine& line : lines) {
        if (line.level == level) texts.push_back(line.text);
    }
    return texts;
}

class LauncherEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = seedrig::MissingTool();
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
        // The wizard outlives its parent, the launcher: it is handed to this
        // process rather than to the system's first one.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0) << std::strerror(errno);
    }
};

TEST_F(LauncherEndToEndTest, LauncherStartsTheWizardWhichRunsASeedLoadUnderX) {
    const seedrig::MachineSetup setup = seedrig::DemoMachineSetup("Alice", kPassword);
    ASSERT_FALSE(setup.scenario.empty());
    seedrig::SeedMachine machine(setup);
    const std::string disk = machine.DiskDir();

    // The disk folder as installed: the launcher, both wizard builds (the
    // same program) and the branding file with the service's own port,
    // which this machine's double does not use.
    std::string installOutput;
    ASSERT_TRUE(seedrig::InstallDiskFolder(disk, installOutput)) << installOutput;
    for (const char* program : {seedrig::kLauncherName, "Tamberlo.exe", "Tamberlo11.exe"}) {
        const fs::path path = fs::path(disk) / program;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << path;
    }
    EXPECT_TRUE(SameBytes(disk + "/Tamberlo.exe", disk + "/Tamberlo11.exe"));
    const std::string brandingPath = disk + "/Backup.Branding.config";
    std::map<int, std::string> branding = seedrig::ReadBrandingFile(testsupport::ReadFile(brandingPath));
    EXPECT_EQ(branding[kBrandingServicePort], "5314");
    seedrig::SetDiskServicePort(disk, machine.Port());
    // The user's folder on the disk, where the wizard saves the credentials
    // at the end.
    fs::create_directories(disk + "/alice");

    const seedrig::WizardScreen screen(QStringLiteral(TAMBERLO_E2E_ARTIFACTS), TAMBERLO_E2E_FIRST_DISPLAY);
    ASSERT_FALSE(screen.Display().isEmpty()) << "Xvfb did not start";

    // The launcher, started from another folder than its own; the wizard
    // gets the same environment from it.
    QProcess launcher;
    ASSERT_TRUE(screen.StartProgram(launcher, disk + "/" + seedrig::kLauncherName, machine.Root(), machine.ProgramDataDir()));
    ASSERT_TRUE(launcher.waitForFinished(60000)) << seedrig::Journal(machine);
    EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(launcher.exitCode(), 0) << seedrig::Journal(machine);

    // It authorised, took control and read the version, then started the
    // current wizard build from its own folder, with that folder as the
    // working folder and the program's path as the only argument.
    EXPECT_THAT(CallsOf(machine, true), ElementsAre("Authorize", "TakeControl", "EnumerateSettings"));
    const std::vector<seedrig::StartedWizard> wizards = seedrig::WizardsIn(disk);
    ASSERT_EQ(wizards.size(), 1u) << seedrig::Journal(machine);
    const StopWhenLeft stopWizard(wizards[0].process);
    const int wizardId = wizards[0].process->GetId();
    EXPECT_EQ(wizards[0].image, disk + "/" + kExpectedWizard);
    EXPECT_EQ(WorkingFolderOf(wizardId), disk);
    EXPECT_THAT(CommandLineOf(wizardId), ElementsAre(disk + "/" + kExpectedWizard));

    // The wizard through the seed load to the finish page.
    const std::string window = screen.FindWindow(QString::fromLatin1(seedrig::kWizardTitle), 30000);
    ASSERT_FALSE(window.empty()) << "the wizard's window did not appear";
    const std::string failure = seedrig::RunSeedLoadToFinishPage(screen, machine, window, 1);
    ASSERT_EQ(failure, "");

    // Finish ends the wizard with the event loop's result.
    ASSERT_TRUE(seedrig::PressFinish(screen, window));
    ASSERT_TRUE(wizards[0].process->Wait(20000)) << "the wizard did not end after Finish";
    EXPECT_EQ(ReapExitCode(wizardId), 0);

    // The journal: the launcher's run, then the wizard's own on the same
    // instance up to the service's restart, then the seed load on the
    // instances after it.
    const std::vector<std::string> first = CallsOf(machine, true);
    EXPECT_THAT(first, ElementsAre("Authorize", "TakeControl", "EnumerateSettings", "Authorize", "TakeControl",
                                   "EnumerateSettings", "Shutdown"));
    const std::vector<servicedouble::JournalLine> settings = machine.Service()->Calls("EnumerateSettings");
    ASSERT_EQ(settings.size(), 2u);
    for (const servicedouble::JournalLine& call : settings) EXPECT_THAT(call.text, HasSubstr("path: \"All\""));
    for (const servicedouble::JournalLine& call : machine.Service()->Calls("Authorize")) {
        EXPECT_THAT(call.text, HasSubstr("user: \"alice\""));
    }
    const std::vector<std::string> later = CallsOf(machine, false);
    ASSERT_GE(later.size(), 2u) << seedrig::Journal(machine);
    EXPECT_THAT(std::vector<std::string>(later.begin(), later.begin() + 2), ElementsAre("Authorize", "TakeControl"));
    EXPECT_EQ(seedrig::Count(later, "StartBackup"), 3);
    EXPECT_GE(seedrig::Count(later, "EnumerateRecentSessions"), 2);

    // The launcher's log: where it found the client, nothing above Log.
    const std::vector<seedrig::LogLine> launcherLog =
        seedrig::ParseLogLines(seedrig::LogLines(seedrig::LogFolder(machine.ProgramDataDir(), seedrig::kLauncherName)));
    EXPECT_THAT(Texts(launcherLog, "L"),
                ElementsAre("KQ directory is " + machine.ClientDir(), "Load config", "Get settings"));
    EXPECT_EQ(launcherLog.size(), 3u);
    for (const std::string& line : seedrig::LogLines(machine.ProgramDataDir())) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

}  // namespace
