// The launcher program run as a user runs it, on the machine's own process
// table: a copy in a temporary disk folder beside stand-ins of the two
// wizard builds and a branding file that names the service double's port,
// with a stand-in of the client's marker executable running from a
// temporary client folder. The stand-ins record how they were started; the
// double journals every call; the launcher's log is read from the temporary
// program-data folder. The launcher's choices and failures are tested in
// the test's own process (LauncherTest); this run shows the real program
// finding its client, its own folder and starting a real process.

#include "foundation/Process.h"
#include "launcher/ClientSearch.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const char kLauncherName[] = "TamberloLauncher";
const char kStartsFile[] = "wizard-starts.txt";
const auto kRunLimit = std::chrono::seconds(60);
const auto kForeignClientWait = std::chrono::seconds(30);
const char kForeignClient[] =
    "a client stand-in of another test run was found first; the launcher's search cannot be shown here";

// How one stand-in wizard was started.
struct WizardStart {
    std::string exe;
    std::string cwd;
    int pid = 0;
    std::vector<std::string> argv;
};

std::vector<WizardStart> ReadStarts(const std::string& diskDir) {
    std::vector<WizardStart> starts;
    std::istringstream lines(testsupport::ReadFile(diskDir + "/" + kStartsFile));
    std::string line;
    WizardStart start;
    bool open = false;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (open) starts.push_back(start);
            start = WizardStart();
            open = false;
            continue;
        }
        open = true;
        const std::string::size_type equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (key == "exe") start.exe = value;
        if (key == "cwd") start.cwd = value;
        if (key == "pid") start.pid = std::stoi(value);
        if (key == "argv") start.argv.push_back(value);
    }
    return starts;
}

// The launcher's log lines as "<level letter> <text>".
std::vector<std::string> LogOf(const seedrig::SeedMachine& machine) {
    std::vector<std::string> lines;
    for (const seedrig::LogLine& line : seedrig::ParseLogLines(machine.ReadDriverLog())) {
        lines.push_back(line.level + " " + line.text);
    }
    return lines;
}

// A test machine (client folder, disk folder, the double) with the launcher
// and both wizard stand-ins in the disk folder.
class LauncherMachine {
public:
    explicit LauncherMachine(const seedrig::MachineSetup& setup) : machine_(setup) {
        Place(LAUNCHER_PROGRAM, kLauncherName);
        Place(WIZARD_STANDIN_PROGRAM, "Tamberlo.exe");
        Place(WIZARD_STANDIN_PROGRAM, "Tamberlo11.exe");
    }
    ~LauncherMachine() { StopWizards(); }

    const seedrig::SeedMachine& Machine() const { return machine_; }
    const std::string& DiskDir() const { return machine_.DiskDir(); }

    // Runs the launcher once its search would find this machine's client
    // folder, and stores its exit code (-1 when it was still running at the
    // limit, then killed). False, with nothing run or the run worthless, when
    // a client stand-in of another test run was in the way. In a PID
    // namespace of its own the test sees no other test's processes; where
    // none can be made, the resource lock keeps the tests of one CTest run
    // apart, but a test run of another build on the same computer may have a
    // stand-in running with a lower id, which the launcher then rightly
    // picks.
    bool RunLauncherAlone(int& exitCode) {
        if (!WaitUntilSearchFindsTheClient(kForeignClientWait)) return false;
        exitCode = RunLauncher();
        return !UsedForeignClient(machine_.ClientDir());
    }

    std::string LauncherErrors() const { return testsupport::ReadFile(machine_.Root() + "/launcher.err"); }

    // The starts recorded so far, waiting up to `limit` for at least `count`.
    std::vector<WizardStart> WaitForStarts(size_t count, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::vector<WizardStart> starts = ReadStarts(DiskDir());
        while (starts.size() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            starts = ReadStarts(DiskDir());
        }
        return starts;
    }

    std::vector<std::string> Log() const { return LogOf(machine_); }

private:
    // Runs the launcher with another working folder than its own, so that it
    // must find its own folder by itself. Returns its exit code (-1 when it
    // was still running at the limit, then killed).
    int RunLauncher() {
        testsupport::ScopedEnv programData("PROGRAMDATA", machine_.ProgramDataDir());
        ProcessStartInfo info({DiskDir() + "/" + kLauncherName});
        info.SetWorkingDirectory(machine_.Root());
        // The launcher's streams, and the wizard's that it passes on, go to
        // files: nothing may hold the test's own output open.
        info.SetRedirectMask(RedirectStdout | RedirectStderr);
        info.RedirectFiles() = {{RedirectStdout, machine_.Root() + "/launcher.out"},
                                {RedirectStderr, machine_.Root() + "/launcher.err"}};
        ProcessLauncher processes;
        std::shared_ptr<Process> launcher = processes.StartProcess(info);
        if (!launcher->Wait(static_cast<uint32_t>(std::chrono::milliseconds(kRunLimit).count()))) {
            launcher->Kill();
            launcher->Wait(5000);
            return -1;
        }
        return launcher->GetExitCode();
    }

    // Waits up to `limit` until the launcher's search finds this machine's
    // client folder.
    bool WaitUntilSearchFindsTheClient(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            std::string found;
            if (Launcher::FindBackupClientDirectory(found) && found == machine_.ClientDir()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // Whether the launcher took another test machine's client folder for the
    // client's instead of `expected`, as its log says.
    bool UsedForeignClient(const std::string& expected) const {
        const std::string prefix = "L KQ directory is ";
        for (const std::string& entry : Log()) {
            if (entry.compare(0, prefix.size(), prefix) != 0) continue;
            const fs::path used = entry.substr(prefix.size());
            return used != expected && used.parent_path().parent_path() == fs::temp_directory_path() &&
                   used.parent_path().filename().string().compare(0, 12, "seedmachine-") == 0 &&
                   used.parent_path() != fs::path(machine_.Root());
        }
        return false;
    }

    void Place(const std::string& program, const std::string& name) {
        fs::copy_file(program, DiskDir() + "/" + name, fs::copy_options::overwrite_existing);
    }

    // Ends the stand-ins that are still sleeping: only a process that still
    // runs the stand-in's file, never one that took over its id.
    void StopWizards() {
        ProcessLauncher processes;
        for (const WizardStart& start : ReadStarts(DiskDir())) {
            try {
                std::shared_ptr<Process> wizard = processes.AttachToProcess(start.pid);
                if (wizard->GetImagePath() == start.exe) wizard->Kill();
            } catch (const std::exception&) {
                // Already gone.
            }
        }
    }

    seedrig::SeedMachine machine_;
};

std::string ScenarioWithSettings(const std::string& settings, const std::string& more = std::string()) {
    return "require_authorize: true\nsettings { path: \"All\" " + settings + " }\n" + more;
}

std::string VersionSetting(const std::string& version) {
    return "setting { name: \"Version\" value: \"" + version + "\" }";
}

seedrig::MachineSetup ClientWithService(const std::string& scenario) {
    seedrig::MachineSetup setup;
    setup.configIni = seedrig::MakeClientConfig("Alice", "s3cret");
    setup.startClientProcess = false;
    setup.scenario = scenario;
    return setup;
}

// --- The program --------------------------------------------------------

TEST(LauncherProgramTest, StartsTheWizardBuildFromItsOwnFolderAndExitsWithoutWaiting) {
    LauncherMachine machine(ClientWithService(ScenarioWithSettings(VersionSetting("12.1.1.12242"))));

    int exitCode = -1;
    if (!machine.RunLauncherAlone(exitCode)) GTEST_SKIP() << kForeignClient;
    ASSERT_EQ(exitCode, 0) << machine.LauncherErrors();

    // Started with its own path alone, in the launcher's folder.
    const std::vector<WizardStart> starts = machine.WaitForStarts(1, std::chrono::seconds(10));
    ASSERT_EQ(starts.size(), 1u);
    const std::string wizard = machine.DiskDir() + "/Tamberlo11.exe";
    EXPECT_EQ(starts[0].exe, wizard);
    EXPECT_THAT(starts[0].argv, ElementsAre(wizard));
    EXPECT_EQ(starts[0].cwd, machine.DiskDir());
    // The launcher has exited while the wizard runs on: it did not wait.
    std::shared_ptr<Process> running = ProcessLauncher().AttachToProcess(starts[0].pid);
    EXPECT_TRUE(running->IsRunning());

    EXPECT_THAT(machine.Machine().CalledMethods(), ElementsAre("Authorize", "TakeControl", "EnumerateSettings"));
    // The log file: the step lines at their levels, and no warning.
    EXPECT_THAT(machine.Log(), ElementsAre("L KQ directory is " + machine.Machine().ClientDir(), "L Load config",
                                           "L Get settings"));
}

}  // namespace
