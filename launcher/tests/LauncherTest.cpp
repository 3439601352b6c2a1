// The launcher's run in the test's own process, handed a test environment:
// a made-up process table (the launcher in the disk folder, a stand-in of
// the client's marker executable), the disk folder's branding file, which
// names the port of the service double served on a thread of the test, and
// real files. What it asked the process table to start, what the double
// journalled and what it logged are read back; nothing real is started.

#include "launcher/Launcher.h"

#include "foundation/Logger.h"
#include "foundation/Process.h"
#include "launcher/ClientSearch.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/ScriptedMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A line of the launcher's log: its level and its text.
using LogEntry = std::pair<int, std::string>;

// A client folder with the credentials, a disk folder with the launcher and
// (unless told otherwise) both wizard builds, and the double.
struct LauncherSetup {
    std::string configIni = seedrig::MakeClientConfig("Alice", "s3cret");
    std::string scenario;
    bool placeWizards = true;
    bool clientRuns = true;
    // Parameters of the branding file beside the launcher.
    std::map<int, std::string> diskBranding;
};

struct LauncherRun {
    int exitCode = -1;
    // What the launcher logged at the levels its log file keeps (Warning
    // and above; the remote calls' Debug lines are left out).
    std::vector<LogEntry> log;
    std::vector<ProcessStartInfo> starts;
    std::vector<std::string> calls;
};

class LauncherMachine {
public:
    explicit LauncherMachine(const LauncherSetup& setup) : machine_(MachineSetupOf(setup), "TamberloLauncher") {
        if (setup.placeWizards) {
            testsupport::WriteFile(DiskDir() + "/Tamberlo.exe", "");
            testsupport::WriteFile(DiskDir() + "/Tamberlo11.exe", "");
        }
    }

    // Lists another running program in the process table.
    void AddProcess(const std::string& imagePath) { machine_.Environment().Table().Add(imagePath); }

    const std::string& DiskDir() const { return machine_.DiskDir(); }
    const std::string& ClientDir() const { return machine_.ClientDir(); }
    seedrig::InProcessService& Service() { return *machine_.Service(); }

    LauncherRun Run() {
        LauncherRun run;
        testsupport::ScopedRecordingLogger logger;
        run.exitCode = Launcher::Run(machine_.Environment());
        for (const LogEntry& record : logger.Records()) {
            if (record.first != LogLevelDebug) run.log.push_back(record);
        }
        run.starts = machine_.Environment().Table().Starts();
        run.calls = machine_.CalledMethods();
        return run;
    }

private:
    static seedrig::MachineSetup MachineSetupOf(const LauncherSetup& setup) {
        seedrig::MachineSetup machine;
        machine.configIni = setup.configIni;
        machine.scenario = setup.scenario;
        machine.startMarker = setup.clientRuns;
        machine.startClientProcess = false;
        machine.diskBranding = setup.diskBranding;
        return machine;
    }

    seedrig::ScriptedMachine machine_;
};

std::string ScenarioWithSettings(const std::string& settings, const std::string& more = std::string()) {
    return "require_authorize: true\nsettings { path: \"All\" " + settings + " }\n" + more;
}

std::string VersionSetting(const std::string& version) {
    return "setting { name: \"Version\" value: \"" + version + "\" }";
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

TEST_P(LauncherVersionTest, StartsTheMatchingWizardFromItsOwnFolder) {
    const VersionCase& c = GetParam();
    LauncherSetup setup;
    setup.scenario = ScenarioWithSettings(c.settings);
    LauncherMachine machine(setup);

    const LauncherRun run = machine.Run();
    ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.log);

    // Started with its own path alone, in the launcher's folder.
    ASSERT_EQ(run.starts.size(), 1u);
    const std::string wizard = machine.DiskDir() + "/" + c.wizard;
    EXPECT_THAT(run.starts[0].Arguments(), ElementsAre(wizard));
    EXPECT_EQ(run.starts[0].GetWorkingDirectory(), machine.DiskDir());
    EXPECT_TRUE(run.starts[0].GetUser().empty());
    EXPECT_EQ(run.starts[0].GetRedirectMask(), 0u);

    // Authorised with the stored credentials (the user lower-cased), took
    // control, read the version from "All", and nothing else.
    EXPECT_THAT(run.calls, ElementsAre("Authorize", "TakeControl", "EnumerateSettings"));
    EXPECT_THAT(machine.Service().Calls("Authorize").at(0).text, HasSubstr("user: \"alice\""));
    EXPECT_THAT(machine.Service().Calls("Authorize").at(0).text, HasSubstr("password: \"s3cret\""));
    EXPECT_THAT(machine.Service().Calls("EnumerateSettings").at(0).text, HasSubstr("path: \"All\""));

    std::vector<LogEntry> expected = {{LogLevelLog, "KQ directory is " + machine.ClientDir()},
                                      {LogLevelLog, "Load config"},
                                      {LogLevelLog, "Get settings"}};
    expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(run.log, expected);
}

const LogEntry kNoVersionWarning{LogLevelWarning,
                                 "The backup service reports no version; the client counts as older than 12.1.1.12243"};

// The old-client rule has its own table (ClientVersionTest); these rows show
// that the launcher follows it.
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
    LauncherSetup setup;
    setup.configIni = c.configIni;
    setup.scenario = ScenarioWithSettings(VersionSetting("13.0.0.1"), c.scenarioMore);
    setup.placeWizards = c.placeWizards;
    LauncherMachine machine(setup);

    const LauncherRun run = machine.Run();
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.log.empty());
    EXPECT_EQ(run.log.back(), (LogEntry{LogLevelWarning, "Failed to launch Tamberlo due to reason: " + c.reason}));
    EXPECT_EQ(run.calls, c.calls);
    // Only a missing wizard program was tried (and failed) at all.
    EXPECT_EQ(run.starts.size(), c.placeWizards ? 0u : 1u);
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

// --- The launcher's own client search ---------------------------------------

// The launcher finds the client by its own marker, "Miravane" anywhere in
// the path, not by the seed load's branded executable name: a client
// program without ".exe" is found, and a branding file that names another
// marker executable changes nothing.
TEST(LauncherClientSearch, UsesItsOwnMarkerNotTheBrandedOne) {
    LauncherSetup setup;
    setup.scenario = ScenarioWithSettings(VersionSetting("13.0.0.1"));
    setup.clientRuns = false;
    setup.diskBranding = {{21, "Otherclient"}};
    LauncherMachine machine(setup);
    machine.AddProcess(machine.ClientDir() + "/Miravane");

    const LauncherRun run = machine.Run();
    ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.log);
    ASSERT_FALSE(run.log.empty());
    EXPECT_EQ(run.log.front(), (LogEntry{LogLevelLog, "KQ directory is " + machine.ClientDir()}));
    ASSERT_EQ(run.starts.size(), 1u);
    EXPECT_THAT(run.starts[0].Arguments(), ElementsAre(machine.DiskDir() + "/Tamberlo.exe"));
}

// --- No client process -----------------------------------------------------

TEST(LauncherNoClientProcess, UsesTheDefaultFolderAndItsConfig) {
    const std::string defaultConfig = std::string(Launcher::kDefaultClientDirectory) + "/config.ini";
    if (fs::exists(defaultConfig)) GTEST_SKIP() << defaultConfig << " exists on this machine";
    LauncherSetup setup;
    setup.scenario = ScenarioWithSettings(VersionSetting("13.0.0.1"));
    setup.clientRuns = false;
    LauncherMachine machine(setup);

    const LauncherRun run = machine.Run();
    EXPECT_EQ(run.exitCode, 1);
    // The run goes on with the default folder's config.ini, which holds no
    // user here.
    EXPECT_EQ(run.log, (std::vector<LogEntry>{{LogLevelWarning, "KQ directory not found"},
                                              {LogLevelLog, "KQ directory is /opt/Kes Trune"},
                                              {LogLevelLog, "Load config"},
                                              {LogLevelLog, "Get settings"},
                                              {LogLevelWarning, "Failed to launch Tamberlo due to reason: "
                                                                "Unspecified setting \"User\" used."}}));
    EXPECT_THAT(run.calls, IsEmpty());
    EXPECT_THAT(run.starts, IsEmpty());
}

}  // namespace
