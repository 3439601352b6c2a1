// The launcher program run as a user runs it: a copy in a temporary disk
// folder beside stand-ins of the two wizard builds and a branding file that
// names the service double's port, with stand-ins of the client's processes
// running from a temporary client folder. The stand-ins record how they
// were started; the double journals every call; the launcher's log is read
// from the temporary program-data folder.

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
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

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

// A line of the launcher's log: its level letter and its text.
struct LogEntry {
    std::string level;
    std::string text;
    bool operator==(const LogEntry& other) const { return level == other.level && text == other.text; }
};

void PrintTo(const LogEntry& entry, std::ostream* out) { *out << "[" << entry.level << "] " << entry.text; }

// "[date time] [L] [thread] text" -> {L, text}.
std::vector<LogEntry> ParseLog(const std::vector<std::string>& lines) {
    std::vector<LogEntry> entries;
    for (const std::string& line : lines) {
        const std::string::size_type level = line.find("] [");
        const std::string::size_type thread = level == std::string::npos ? level : line.find("] [", level + 3);
        const std::string::size_type text = thread == std::string::npos ? thread : line.find("] ", thread + 3);
        if (text == std::string::npos) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        entries.push_back({line.substr(level + 3, thread - level - 3), line.substr(text + 2)});
    }
    return entries;
}

// A test machine (client folder, disk folder, the double) with the launcher
// and, unless told otherwise, both wizard stand-ins in the disk folder.
class LauncherMachine {
public:
    LauncherMachine(const seedrig::MachineSetup& setup, bool placeWizards) : machine_(setup) {
        Place(LAUNCHER_PROGRAM, kLauncherName);
        if (placeWizards) {
            Place(WIZARD_STANDIN_PROGRAM, "Tamberlo.exe");
            Place(WIZARD_STANDIN_PROGRAM, "Tamberlo11.exe");
        }
    }
    ~LauncherMachine() { StopWizards(); }

    const seedrig::SeedMachine& Machine() const { return machine_; }
    const std::string& DiskDir() const { return machine_.DiskDir(); }

    // Runs the launcher once its search would find this machine's client
    // folder (`withClient`) or none, and stores its exit code (-1 when it was
    // still running at the limit, then killed). False, with nothing run or
    // the run worthless, when a client stand-in of another test run was in
    // the way: the resource lock keeps the tests of one CTest run apart, but
    // a test run of another build on the same computer may have a stand-in
    // running with a lower id, which the launcher then rightly picks.
    bool RunLauncherAlone(bool withClient, int& exitCode) {
        const std::string expected = withClient ? machine_.ClientDir() : Launcher::kDefaultClientDirectory;
        if (!WaitUntilSearchFinds(withClient, kForeignClientWait)) return false;
        exitCode = RunLauncher();
        return !UsedForeignClient(expected);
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

    std::vector<LogEntry> Log() const { return ParseLog(machine_.ReadDriverLog()); }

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
    // client folder (`withClient`) or no client at all.
    bool WaitUntilSearchFinds(bool withClient, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            std::string found;
            const bool any = Launcher::FindBackupClientDirectory(found);
            if (withClient ? any && found == machine_.ClientDir() : !any) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // Whether the launcher took another test machine's client folder for the
    // client's instead of `expected`, as its log says.
    bool UsedForeignClient(const std::string& expected) const {
        const std::string prefix = "KQ directory is ";
        for (const LogEntry& entry : Log()) {
            if (entry.text.compare(0, prefix.size(), prefix) != 0) continue;
            const fs::path used = entry.text.substr(prefix.size());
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

// --- The wizard build started for a client version ------------------------

struct VersionCase {
    const char* name;
    std::string settings;  // what the service lists under "All"
    std::string wizard;
    std::vector<LogEntry> warnings;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class LauncherVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LauncherVersionTest, StartsTheMatchingWizardFromItsOwnFolderAndExits) {
    const VersionCase& c = GetParam();
    LauncherMachine machine(ClientWithService(ScenarioWithSettings(c.settings)), true);

    int exitCode = -1;
    if (!machine.RunLauncherAlone(true, exitCode)) GTEST_SKIP() << kForeignClient;
    ASSERT_EQ(exitCode, 0) << machine.LauncherErrors();

    // Started with its own path alone, in the launcher's folder.
    const std::vector<WizardStart> starts = machine.WaitForStarts(1, std::chrono::seconds(10));
    ASSERT_EQ(starts.size(), 1u);
    const std::string wizard = machine.DiskDir() + "/" + c.wizard;
    EXPECT_EQ(starts[0].exe, wizard);
    EXPECT_THAT(starts[0].argv, ElementsAre(wizard));
    EXPECT_EQ(starts[0].cwd, machine.DiskDir());
    // The launcher has exited while the wizard runs on: it did not wait.
    std::shared_ptr<Process> running = ProcessLauncher().AttachToProcess(starts[0].pid);
    EXPECT_TRUE(running->IsRunning());

    // Authorised with the stored credentials (the user lower-cased), took
    // control, read the version from "All", and nothing else.
    const servicedouble::ServiceDoubleRig& service = *machine.Machine().Service();
    EXPECT_THAT(machine.Machine().CalledMethods(), ElementsAre("Authorize", "TakeControl", "EnumerateSettings"));
    EXPECT_THAT(service.Calls("Authorize").at(0).text, HasSubstr("user: \"alice\""));
    EXPECT_THAT(service.Calls("Authorize").at(0).text, HasSubstr("password: \"s3cret\""));
    EXPECT_THAT(service.Calls("EnumerateSettings").at(0).text, HasSubstr("path: \"All\""));

    std::vector<LogEntry> expected = {{"L", "KQ directory is " + machine.Machine().ClientDir()},
                                      {"L", "Load config"},
                                      {"L", "Get settings"}};
    expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(machine.Log(), expected);
}

const LogEntry kNoVersionWarning{
    "W", "The backup service reports no \"Version\" setting; the client counts as older than 12.1.1.12243"};

INSTANTIATE_TEST_SUITE_P(
    Versions, LauncherVersionTest,
    ::testing::Values(VersionCase{"OneBelowThreshold", VersionSetting("12.1.1.12242"), "Tamberlo11.exe", {}},
                      VersionCase{"EmptyVersion", VersionSetting(""), "Tamberlo11.exe", {}},
                      VersionCase{"Threshold", VersionSetting("12.1.1.12243"), "Tamberlo.exe", {}},
                      VersionCase{"NextMajor", VersionSetting("13.0.0.1"), "Tamberlo.exe", {}},
                      // Other settings, but no version: an old client.
                      VersionCase{"NoVersionSetting", "setting { name: \"Language\" value: \"en\" }",
                                  "Tamberlo11.exe", {kNoVersionWarning}}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// --- Failures: logged, exit code 1, no wizard -----------------------------

struct FailureCase {
    const char* name;
    std::string configIni;
    std::string scenarioMore;
    bool placeWizards;
    std::string reason;
    std::vector<std::string> calls;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LauncherFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LauncherFailureTest, LogsTheReasonAndExitsWithOne) {
    const FailureCase& c = GetParam();
    seedrig::MachineSetup setup = ClientWithService(ScenarioWithSettings(VersionSetting("13.0.0.1"), c.scenarioMore));
    setup.configIni = c.configIni;
    LauncherMachine machine(setup, c.placeWizards);

    int exitCode = -1;
    if (!machine.RunLauncherAlone(true, exitCode)) GTEST_SKIP() << kForeignClient;
    EXPECT_EQ(exitCode, 1) << machine.LauncherErrors();

    const std::vector<LogEntry> log = machine.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), (LogEntry{"W", "Failed to launch Tamberlo due to reason: " + c.reason}));
    EXPECT_EQ(machine.Machine().CalledMethods(), c.calls);
    EXPECT_FALSE(fs::exists(machine.DiskDir() + "/" + kStartsFile));
}

const std::string kConfig = seedrig::MakeClientConfig("Alice", "s3cret");

INSTANTIATE_TEST_SUITE_P(
    Failures, LauncherFailureTest,
    ::testing::Values(
        FailureCase{"MissingUser", "[General]\r\nPassword=s3cret\r\n", "", true,
                    "Unspecified setting \"User\" used.", {}},
        FailureCase{"MissingPassword", "[General]\r\nUser=Alice\r\n", "", true,
                    "Unspecified setting \"Password\" used.", {}},
        FailureCase{"AuthorisationRefused", kConfig, "authorize_code: 7\n", true, "Unable to authorize",
                    {"Authorize"}},
        FailureCase{"MissingWizardProgram", kConfig, "", false,
                    "Unable to create process: No such file or directory",
                    {"Authorize", "TakeControl", "EnumerateSettings"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// --- No client process -----------------------------------------------------

TEST(LauncherNoClientProcess, UsesTheDefaultFolderAndItsConfig) {
    const std::string defaultConfig = std::string(Launcher::kDefaultClientDirectory) + "/config.ini";
    if (fs::exists(defaultConfig)) GTEST_SKIP() << defaultConfig << " exists on this machine";
    seedrig::MachineSetup setup = ClientWithService(ScenarioWithSettings(VersionSetting("13.0.0.1")));
    setup.startMarker = false;
    LauncherMachine machine(setup, true);

    int exitCode = -1;
    if (!machine.RunLauncherAlone(false, exitCode)) GTEST_SKIP() << kForeignClient;
    EXPECT_EQ(exitCode, 1) << machine.LauncherErrors();

    // The run goes on with the default folder's config.ini, which holds no
    // user here.
    EXPECT_EQ(machine.Log(),
              (std::vector<LogEntry>{{"W", "KQ directory not found"},
                                     {"L", "KQ directory is /opt/Kes Trune"},
                                     {"L", "Load config"},
                                     {"L", "Get settings"},
                                     {"W", "Failed to launch Tamberlo due to reason: "
                                           "Unspecified setting \"User\" used."}}));
    EXPECT_THAT(machine.Machine().CalledMethods(), IsEmpty());
    EXPECT_FALSE(fs::exists(machine.DiskDir() + "/" + kStartsFile));
}

}  // namespace
