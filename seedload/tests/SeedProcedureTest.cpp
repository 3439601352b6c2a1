// The seed-load procedure's logic, in the test's own process: the procedure
// runs on the test's thread, handed a test environment (a table of
// processes, the disk folder as its own, the disk folder's branding file),
// against the service double served on a thread of the test over real TCP on
// 127.0.0.1, on real files in a temporary folder. The tests read what the
// double journalled, what the worker port was told, what was logged and what
// became of the client's files.

#include "config/ConfigFileSettings.h"
#include "config/SettingsStore.h"
#include "testsupport/TestFiles.h"
#include "foundation/Logger.h"
#include "seedload/OfflineSchedule.h"
#include "seedload/tests/SeedScenarios.h"
#include "testsupport/seedrig/ScriptedMachine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace seedtests;
using seedrig::ScriptedMachine;
using seedrig::ScriptedRun;

std::vector<std::string> TextsOf(const ScriptedMachine& machine, const std::string& method) {
    std::vector<std::string> texts;
    for (const servicedouble::JournalLine& line : machine.Service()->Calls(method)) texts.push_back(line.text);
    return texts;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

SettingsStore LoadConfig(const std::string& path) { return ConfigFileSettings(path, false).Load(); }

std::string After(const std::string& text, const std::string& marker) {
    const std::string::size_type at = text.find(marker);
    return at == std::string::npos ? std::string() : text.substr(at);
}

// What a test keeps of the client's folder before the run.
struct ClientSnapshot {
    std::string config;
    std::string branding;
    std::set<std::string> files;
};

ClientSnapshot TakeSnapshot(const ScriptedMachine& machine) {
    return ClientSnapshot{testsupport::ReadFile(machine.ClientConfigPath()),
                          testsupport::ReadFile(machine.ClientBrandingPath()), FilesIn(machine.ClientDir())};
}

void ExpectUntouched(const ScriptedMachine& machine, const ClientSnapshot& before) {
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()), before.config);
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath()), before.branding);
    EXPECT_EQ(FilesIn(machine.ClientDir()), before.files);
}

// A failed run: reported as failed, "finished 0", exactly one Error line
// with this text, no "Exit" line, and the password in no log record.
void ExpectFailure(const ScriptedRun& run, const std::string& errorLine) {
    EXPECT_FALSE(run.succeeded);
    EXPECT_NE(std::find(run.output.begin(), run.output.end(), "finished 0"), run.output.end());
    EXPECT_EQ(run.At(LogLevelError), std::vector<std::string>{errorLine});
    const std::vector<std::string> steps = run.At(LogLevelLog);
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "Exit"), steps.end());
    for (const auto& record : run.log) EXPECT_EQ(record.second.find(kPassword), std::string::npos) << record.second;
}

TEST(SeedProcedureTest, FullRunAgainstANewClient) {
    MachineSetup setup = NewClientSetup();
    ScriptedMachine machine(setup);
    fs::create_directories(machine.DiskDir() + "/alice");  // where the credentials are saved
    const ClientSnapshot before = TakeSnapshot(machine);

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(run.succeeded) << testing::PrintToString(run.log);

    // The service's calls, in order: the first connection, then the one
    // after the restart.
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings", "Shutdown"}));
    EXPECT_EQ(CallsOf(machine, false),
              (Methods{"Authorize", "TakeControl", "GetStatus", "GetStatus", "GetStatus", "GetBackupProgress",
                       "EnumeratePlugins", "StartBackup", "StartBackup", "StartBackup",
                       // started; the loop: busy twice, then two idle readings
                       "GetBackupProgress", "GetBackupProgress", "GetBackupProgress", "GetBackupProgress",
                       "EnumerateRecentSessions", "GetBackupProgress", "GetBackupProgress",
                       "EnumerateRecentSessions", "GetBackupProgress", "GetBackupProgress",
                       // the final list
                       "EnumerateRecentSessions"}));
    EXPECT_NE(TextsOf(machine, "EnumerateSettings").at(0).find("path: \"All\""), std::string::npos);
    const std::vector<std::string> starts = TextsOf(machine, "StartBackup");
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], "plugin: \"FsBackupPlugin\"");
    EXPECT_EQ(starts[1], "plugin: \"SystemStateBackupPlugin\"");
    EXPECT_EQ(starts[2], "plugin: \"UndefinedBackupPlugin\"");
    for (const std::string& text : TextsOf(machine, "Authorize")) {
        EXPECT_NE(text.find("user: \"alice\""), std::string::npos) << text;
    }

    // What the GUI saw: one snapshot per pass, then the outcome and the
    // sessions of the final list by id.
    EXPECT_EQ(run.output, (std::vector<std::string>{"started", "progress 107 53 Backup", "progress 0 0 Idle",
                                                          "finished 1", "session 3 Restore Completed",
                                                          "session 5 Backup Interrupted",
                                                          "session 7 Backup Completed"}));

    // config.ini patched before the restart, and nothing else changed.
    seedrig::InProcessService& service = *machine.Service();
    ServiceDouble::StartRecord restarted;
    ASSERT_TRUE(service.StartRecordOf(service.LatestInstance(), &restarted));
    std::map<std::string, std::string> general;
    for (const auto& setting : restarted.general()) general[setting.name()] = setting.value();
    EXPECT_EQ(general["SeedingMode"], "1");
    EXPECT_EQ(general["SeedingPath"], machine.DiskDir());
    EXPECT_EQ(general.count("Protocol"), 0u);
    EXPECT_EQ(general.count("Server"), 0u);
    const std::string config = testsupport::ReadFile(machine.ClientConfigPath());
    EXPECT_EQ(After(config, "[Logging]"), kOtherSections);
    SettingsStore patched = LoadConfig(machine.ClientConfigPath());
    EXPECT_EQ(patched.Get("User").AsString(), "Alice");
    EXPECT_EQ(patched.Get("Password").AsString(), kPassword);
    EXPECT_EQ(patched.Get("InstallationId").AsString(), "ab-12");
    EXPECT_EQ(patched.Get("SeedingMode").AsString(), "1");
    EXPECT_EQ(patched.Get("SeedingPath").AsString(), machine.DiskDir());
    EXPECT_TRUE(patched.Get("Protocol").IsEmpty());
    EXPECT_TRUE(patched.Get("Server").IsEmpty());

    // A new client keeps its branding file and gets no offline files.
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath()), before.branding);
    EXPECT_EQ(FilesIn(machine.ClientDir()), before.files);

    // The client's own process is gone, the marker still runs.
    EXPECT_FALSE(machine.ClientProcessRunning());
    EXPECT_TRUE(machine.MarkerRunning());

    // The credentials beside the program, readable by their owner only.
    const std::string saved = machine.DiskDir() + "/alice/config.ini";
    SettingsStore credentials = LoadConfig(saved);
    EXPECT_EQ(credentials.Get("User").AsString(), "alice");
    EXPECT_EQ(credentials.Get("Password").AsString(), kPassword);
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The log: the steps at level Log in order, no Error, no password.
    EXPECT_EQ(run.At(LogLevelLog),
              (std::vector<std::string>{"Terminate KQ", "Find KQ directory", "KQ directory is " + machine.ClientDir(),
                                        "Load config", "Get settings", "Patch config", "Restart DV",
                                        "Wait DV initialization", "Start backup", "Wait backup started",
                                        "Wait backup finished and gather stats", "Save username/password",
                                        "Exit"}));
    EXPECT_TRUE(run.At(LogLevelError).empty());
    for (const auto& record : run.log) EXPECT_EQ(record.second.find(kPassword), std::string::npos) << record.second;
}

// Replaces one line of the client's config.ini, as another program that
// stores a value would.
void ReplaceLine(const ScriptedMachine& machine, const std::string& line, const std::string& replacement) {
    std::string config = testsupport::ReadFile(machine.ClientConfigPath());
    const std::string::size_type at = config.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    config.replace(at, line.size(), replacement);
    testsupport::WriteFile(machine.ClientConfigPath(), config);
}

TEST(SeedProcedureTest, PatchKeepsWhatAnotherProgramStoredSinceTheLoad) {
    MachineSetup setup = NewClientSetup();
    ScriptedMachine machine(setup);
    // Between "Load config" and "Patch config" the procedure connects and
    // reads the version, which may take minutes; meanwhile another program
    // stores a value of config.ini.
    int clients = 0;
    machine.Environment().SetBeforeNewClient([&] {
        if (++clients == 1) ReplaceLine(machine, "InstallationId=ab-12", "InstallationId=cd-34");
    });

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(run.succeeded) << testing::PrintToString(run.log);
    ASSERT_EQ(clients, 2);

    // The other program's value stays; the patch changed only its own keys.
    SettingsStore patched = LoadConfig(machine.ClientConfigPath());
    EXPECT_EQ(patched.Get("InstallationId").AsString(), "cd-34");
    EXPECT_EQ(patched.Get("User").AsString(), "Alice");
    EXPECT_EQ(patched.Get("SeedingMode").AsString(), "1");
    EXPECT_EQ(patched.Get("SeedingPath").AsString(), machine.DiskDir());
    EXPECT_EQ(After(testsupport::ReadFile(machine.ClientConfigPath()), "[Logging]"), kOtherSections);
}

TEST(SeedProcedureTest, PatchKeepsWhatAnotherProgramStoresWhileItWritesTheFile) {
    MachineSetup setup = NewClientSetup();
    ScriptedMachine machine(setup);
    // Another program stores a value after the patch has read config.ini
    // and before its new file replaces the old one.
    int tries = 0;
    machine.SetBeforeConfigReplaced([&] {
        if (++tries == 1) ReplaceLine(machine, "InstallationId=ab-12", "InstallationId=cd-34");
    });

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(run.succeeded) << testing::PrintToString(run.log);
    EXPECT_EQ(tries, 2);  // patched again on what the file then held

    SettingsStore patched = LoadConfig(machine.ClientConfigPath());
    EXPECT_EQ(patched.Get("InstallationId").AsString(), "cd-34");
    EXPECT_EQ(patched.Get("User").AsString(), "Alice");
    EXPECT_EQ(patched.Get("Password").AsString(), kPassword);
    EXPECT_EQ(patched.Get("SeedingMode").AsString(), "1");
    EXPECT_EQ(patched.Get("SeedingPath").AsString(), machine.DiskDir());
    // The client's plain credentials are written back enciphered.
    const std::string config = testsupport::ReadFile(machine.ClientConfigPath());
    EXPECT_EQ(config.find("User=Alice"), std::string::npos) << config;
    EXPECT_EQ(config.find(kPassword), std::string::npos) << config;
    EXPECT_EQ(After(config, "[Logging]"), kOtherSections);
}

TEST(SeedProcedureTest, OldClientKeepsOfflineCopiesAndMovesItsSchedules) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = BackupScenario("12.1.1.12242") +
                     "schedule_record { name: \"Nightly\" time: 79200 daysOfWeek: 31 "
                     "plugins: \"FsBackupPlugin\\tSystemStateBackupPlugin\\tFsBackupPlugin\" task: 1 isActive: true }\n"
                     "schedule_record { name: \"Weekend\" time: 3900 daysOfWeek: 127 "
                     "plugins: \"a\\t\\tb\" task: 1 isActive: true }\n";
    ScriptedMachine machine(setup);
    const ClientSnapshot before = TakeSnapshot(machine);

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(run.succeeded) << testing::PrintToString(run.log);

    // Byte copies of both files as they were.
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath() + ".offline"), before.config);
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath() + ".offline"), before.branding);

    // config.ini: a file-system server beside the program, seeding on.
    SettingsStore patched = LoadConfig(machine.ClientConfigPath());
    EXPECT_EQ(patched.Get("Protocol").AsString(), "FS");
    EXPECT_EQ(patched.Get("Server").AsString(), machine.DiskDir() + "/alice");
    EXPECT_EQ(patched.Get("SeedingMode").AsString(), "1");
    EXPECT_EQ(patched.Get("SeedingPath").AsString(), machine.DiskDir());
    EXPECT_EQ(After(testsupport::ReadFile(machine.ClientConfigPath()), "[Logging]"), kOtherSections);
    // The server is stored enciphered, not as plain text.
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()).find("Server=" + machine.DiskDir()),
              std::string::npos);

    // Branding parameter 8 emptied, the others kept.
    const std::map<int, std::string> branding =
        seedrig::ReadBrandingFile(testsupport::ReadFile(machine.ClientBrandingPath()));
    EXPECT_EQ(branding, (std::map<int, std::string>{{1, "BrandOne"}, {8, ""}, {21, "Miravane"}}));

    // The schedules, in the service's order, with CR LF line ends.
    EXPECT_EQ(testsupport::ReadFile(machine.ClientDir() + "/RunOnce.cmd.offline"),
              "[set scheduling]\r\n"
              "name Nightly\r\n"
              "plugins Fs,SystemState\r\n"
              "time 22:0\r\n"
              "days Mon,Tue,Wed,Thu,Fri\r\n"
              "\r\n"
              "[set scheduling]\r\n"
              "name Weekend\r\n"
              "plugins a,,b\r\n"
              "time 1:5\r\n"
              "days all\r\n"
              "\r\n");

    // ... then removed from the service, after the idle check and before the
    // plug-ins.
    const Methods calls = CallsOf(machine, false);
    const Methods expectedStart{"Authorize", "TakeControl", "GetStatus", "GetStatus", "GetStatus",
                                "GetBackupProgress", "EnumerateScheduleRecords", "RemoveScheduleRecord",
                                "RemoveScheduleRecord", "EnumeratePlugins"};
    ASSERT_GE(calls.size(), expectedStart.size());
    EXPECT_EQ(Methods(calls.begin(), calls.begin() + expectedStart.size()), expectedStart);

    const std::vector<std::string> steps = run.At(LogLevelLog);
    ASSERT_GE(steps.size(), 7u);
    EXPECT_EQ(steps[5], "Copy settings files");
    EXPECT_EQ(steps[6], "Patch config");
    EXPECT_TRUE(run.At(LogLevelError).empty());
}

// The failure page asks the user to run the program again. A first run of an
// old client that failed after it moved the schedules left the client
// patched, with the only copies of its original files and schedules; the
// second run keeps them and adds what it moves.
TEST(SeedProcedureTest, ARunAfterAFailedOneKeepsWhatTheFirstSaved) {
    const std::string nightly =
        "schedule_record { name: \"Nightly\" time: 79200 daysOfWeek: 31 plugins: \"FsBackupPlugin\" task: 1 }\n";
    const std::string weekend =
        "schedule_record { name: \"Weekend\" time: 3900 daysOfWeek: 127 plugins: \"FsBackupPlugin\" task: 1 }\n";
    const std::string lunch =
        "schedule_record { name: \"Lunch\" time: 45000 daysOfWeek: 1 plugins: \"FsBackupPlugin\" task: 1 }\n";
    MachineSetup setup = NewClientSetup();
    // The service lists no plug-in: the first run fails after the schedules.
    setup.scenario = "version: \"11.9\"\n" + nightly + weekend;
    ScriptedMachine machine(setup);
    const ClientSnapshot original = TakeSnapshot(machine);
    const std::string schedulePath = machine.ClientDir() + "/RunOnce.cmd.offline";

    const ScriptedRun first = machine.Run(seedrig::ScaledTimings());
    ExpectFailure(first, "Failed to perform seed load: No plugins to back up (101)");
    const std::string moved = FormatScheduleBlock("Nightly", "FsBackupPlugin", 79200, 31) +
                              FormatScheduleBlock("Weekend", "FsBackupPlugin", 3900, 127);
    ASSERT_EQ(testsupport::ReadFile(schedulePath), moved);
    ASSERT_EQ(LoadConfig(machine.ClientConfigPath()).Get("SeedingMode").AsString(), "1");

    // The service is back with its plug-ins; it lists a new schedule, and one
    // that the file already holds.
    machine.Service()->WriteScenarioFileForTesting(BackupScenario("11.9") + weekend + lunch);
    const ScriptedRun second = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(second.succeeded) << testing::PrintToString(second.log);

    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath() + ".offline"), original.config);
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath() + ".offline"), original.branding);
    EXPECT_EQ(testsupport::ReadFile(schedulePath), moved + FormatScheduleBlock("Lunch", "FsBackupPlugin", 45000, 1));
    const Methods calls = CallsOf(machine, false);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RemoveScheduleRecord"), 4);
    const std::vector<std::string> steps = second.At(LogLevelLog);
    EXPECT_NE(std::find(steps.begin(), steps.end(),
                        "Kept " + machine.ClientConfigPath() + ".offline of an earlier seed load"),
              steps.end());
    SettingsStore patched = LoadConfig(machine.ClientConfigPath());
    EXPECT_EQ(patched.Get("User").AsString(), "Alice");
    EXPECT_EQ(patched.Get("Protocol").AsString(), "FS");
    EXPECT_EQ(patched.Get("SeedingPath").AsString(), machine.DiskDir());
}

// What an earlier seed load that finished long ago (seeding mode off again)
// left in an old client's folder: its copies and a schedule file naming a
// schedule that the user has deleted since.
struct EarlierSeedLoad {
    std::string config = ClientConfig("User=Earlier\r\nPassword=earlier\r\n");
    std::string branding = "earlier branding";
    std::string schedules = FormatScheduleBlock("Deleted long ago", "FsBackupPlugin", 0, 1);

    void LeaveIn(const ScriptedMachine& machine) const {
        testsupport::WriteFile(machine.ClientConfigPath() + ".offline", config);
        testsupport::WriteFile(machine.ClientBrandingPath() + ".offline", branding);
        testsupport::WriteFile(machine.ClientDir() + "/RunOnce.cmd.offline", schedules);
    }
};

// A first run saves the client's files anew and drops the old schedule file
// before it patches anything, so that a run after a failed first one finds
// only what this seed load saved: no schedule deleted long ago comes back
// when the client goes online again.
TEST(SeedProcedureTest, AFirstRunLeavesNothingOfAnEarlierSeedLoadForARerun) {
    const std::string nightly =
        "schedule_record { name: \"Nightly\" time: 79200 daysOfWeek: 31 plugins: \"FsBackupPlugin\" task: 1 }\n";
    MachineSetup setup = NewClientSetup();
    // The restarted service never runs: the first run fails after its patch
    // and before it moves the schedules.
    setup.scenario = "version: \"11.9\"\nstatus_polls_before_running: 1000000\n" + nightly;
    ScriptedMachine machine(setup);
    const ClientSnapshot original = TakeSnapshot(machine);
    const std::string schedulePath = machine.ClientDir() + "/RunOnce.cmd.offline";
    EarlierSeedLoad().LeaveIn(machine);
    SeedTimings timings = seedrig::ScaledTimings();
    timings.serviceRunningBound = std::chrono::seconds(1);

    const ScriptedRun first = machine.Run(timings);
    ExpectFailure(first, "Failed to perform seed load: The backup service is not running after 1 second (101)");
    ASSERT_EQ(LoadConfig(machine.ClientConfigPath()).Get("SeedingMode").AsString(), "1");
    EXPECT_FALSE(fs::exists(schedulePath));
    const std::vector<std::string> steps = first.At(LogLevelLog);
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Removed " + schedulePath + " of an earlier seed load"),
              steps.end());

    machine.Service()->WriteScenarioFileForTesting(BackupScenario("11.9") + nightly);
    const ScriptedRun second = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(second.succeeded) << testing::PrintToString(second.log);

    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath() + ".offline"), original.config);
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath() + ".offline"), original.branding);
    EXPECT_EQ(testsupport::ReadFile(schedulePath), FormatScheduleBlock("Nightly", "FsBackupPlugin", 79200, 31));
    const Methods calls = CallsOf(machine, false);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RemoveScheduleRecord"), 1);
}

// Sets the immutable flag of a file, which even root cannot remove, and
// clears it when it goes, so that the test's folder can be removed.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::string& path) : path_(path) { set_ = SetFlag(true); }
    ~ImmutableFile() {
        if (set_) SetFlag(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool IsSet() const { return set_; }

private:
    bool SetFlag(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::string path_;
    bool set_ = false;
};

TEST(SeedProcedureTest, AFirstRunThatCannotRemoveTheEarlierScheduleFilePatchesNothing) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = BackupScenario("11.9");
    ScriptedMachine machine(setup);
    const std::string schedulePath = machine.ClientDir() + "/RunOnce.cmd.offline";
    EarlierSeedLoad().LeaveIn(machine);
    const ImmutableFile immutable(schedulePath);
    if (!immutable.IsSet()) GTEST_SKIP() << "cannot make a file immutable here (root, on a file system with the flag)";
    const std::string config = testsupport::ReadFile(machine.ClientConfigPath());

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ExpectFailure(run, "Failed to perform seed load: filesystem error: cannot remove file: Operation not permitted [" +
                           schedulePath + "]");
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings"}));
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()), config);
    EXPECT_EQ(testsupport::ReadFile(schedulePath), EarlierSeedLoad().schedules);
}

// config.ini.offline is the only copy of the client's own configuration: a
// config.ini that another program emptied or rewrote without the client's
// account since "Load config" is not saved over an earlier copy, and the run
// fails before anything is patched or removed.
TEST(SeedProcedureTest, OldClientSavesNoConfigWithoutTheAccount) {
    const struct {
        const char* name;
        std::string config;
    } cases[] = {
        {"emptied", ""},
        {"a User and no Password", ClientConfig("User=Alice\r\n")},
        {"a Password and no User", ClientConfig("Password=" + std::string(kPassword) + "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        setup.scenario = BackupScenario("11.9");
        ScriptedMachine machine(setup);
        EarlierSeedLoad().LeaveIn(machine);
        bool connected = false;
        ClientSnapshot atTheCopy;
        machine.Environment().SetBeforeNewClient([&] {
            if (connected) return;
            connected = true;
            testsupport::WriteFile(machine.ClientConfigPath(), c.config);
            atTheCopy = TakeSnapshot(machine);
        });

        const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
        ExpectFailure(run, "Failed to perform seed load: Unable to copy config (101)");
        EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings"}));
        ExpectUntouched(machine, atTheCopy);
        EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath() + ".offline"), EarlierSeedLoad().config);
        EXPECT_EQ(testsupport::ReadFile(machine.ClientDir() + "/RunOnce.cmd.offline"), EarlierSeedLoad().schedules);
    }
}

TEST(SeedProcedureTest, MissingVersionCountsAsAnOldClientWithAWarning) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = BackupScenario("");
    ScriptedMachine machine(setup);

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ASSERT_TRUE(run.succeeded) << testing::PrintToString(run.log);
    EXPECT_TRUE(fs::exists(machine.ClientConfigPath() + ".offline"));
    EXPECT_EQ(LoadConfig(machine.ClientConfigPath()).Get("Protocol").AsString(), "FS");
    const std::vector<std::string> warnings = run.At(LogLevelWarning);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "The backup service reports no version; the client counts as older than 12.1.1.12243"),
              1);
}

TEST(SeedProcedureTest, RunningOperationIsCancelledOnce) {
    struct Case {
        const char* name;
        std::string initial;
    } cases[] = {
        {"busy", "initial_progress { " + Progress("Backup") + " }\n"
                 "initial_progress { " + Progress("Backup") + " }\n"
                 "polls_after_cancel: 2\n"},
        // A status text in another case is no status the client knows: not
        // idle, so it is cancelled too.
        {"wrong case", "initial_progress { " + Progress("IDLE") + " }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        setup.scenario = BackupScenario("12.1.1.12243") + c.initial;
        ScriptedMachine machine(setup);

        const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
        ASSERT_TRUE(run.succeeded) << testing::PrintToString(run.log);
        const Methods calls = CallsOf(machine, false);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CancelOperation"), 1);
        const auto cancel = std::find(calls.begin(), calls.end(), "CancelOperation");
        const auto plugins = std::find(calls.begin(), calls.end(), "EnumeratePlugins");
        EXPECT_LT(cancel, plugins);
        EXPECT_EQ(*(cancel - 1), "GetBackupProgress");
        EXPECT_EQ(*(cancel + 1), "GetBackupProgress");
    }
}

TEST(SeedProcedureTest, WithoutTheMarkerProcessNothingIsTouched) {
    MachineSetup setup = NewClientSetup();
    setup.startMarker = false;
    setup.diskBranding = {{21, "NoSuchMarkerAnywhere"}};
    ScriptedMachine machine(setup);
    const ClientSnapshot before = TakeSnapshot(machine);

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ExpectFailure(run, "Failed to perform seed load: KQ directory is not found (101)");
    EXPECT_TRUE(CallsOf(machine, true).empty());
    ExpectUntouched(machine, before);
}

TEST(SeedProcedureTest, RefusedAuthorisationStopsBeforeAnyChange) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = "authorize_code: 204\n" + BackupScenario("12.1.1.12243");
    ScriptedMachine machine(setup);
    const ClientSnapshot before = TakeSnapshot(machine);

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ExpectFailure(run, "Failed to perform seed load: Unable to authorize (101)");
    EXPECT_EQ(CallsOf(machine, true), Methods{"Authorize"});
    ExpectUntouched(machine, before);
    // The client's own process was stopped first; nothing brings it back.
    EXPECT_FALSE(machine.ClientProcessRunning());
}

TEST(SeedProcedureTest, MissingCredentialOrBadUserNameStopsBeforeConnecting) {
    struct Case {
        const char* name;
        std::string general;
        std::string error;
    } cases[] = {
        {"no password", "User=Alice\r\n", "Failed to perform seed load: Unspecified setting \"Password\" used. (106)"},
        {"no user", "Password=x\r\n", "Failed to perform seed load: Unspecified setting \"User\" used. (106)"},
        {"empty user", "User=\r\nPassword=x\r\n", "Failed to perform seed load: Invalid user name (101)"},
        {"dot", "User=.\r\nPassword=x\r\n", "Failed to perform seed load: Invalid user name (101)"},
        {"dot dot", "User=..\r\nPassword=x\r\n", "Failed to perform seed load: Invalid user name (101)"},
        {"slash", "User=../../etc\r\nPassword=x\r\n", "Failed to perform seed load: Invalid user name (101)"},
        {"backslash", "User=a\\b\r\nPassword=x\r\n", "Failed to perform seed load: Invalid user name (101)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        setup.configIni = ClientConfig(c.general);
        ScriptedMachine machine(setup);
        const ClientSnapshot before = TakeSnapshot(machine);

        const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
        ExpectFailure(run, c.error);
        EXPECT_TRUE(CallsOf(machine, true).empty());
        ExpectUntouched(machine, before);
    }
}

TEST(SeedProcedureTest, OldClientWithoutBrandingFileLeavesNoCopies) {
    MachineSetup setup = NewClientSetup();
    setup.writeClientBranding = false;
    setup.scenario = BackupScenario("11.9");
    ScriptedMachine machine(setup);
    const std::string config = testsupport::ReadFile(machine.ClientConfigPath());
    const std::set<std::string> files = FilesIn(machine.ClientDir());

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    const std::string error = "filesystem error: cannot copy file: No such file or directory [" +
                              machine.ClientBrandingPath() + "] [" + machine.ClientBrandingPath() + ".offline]";
    ExpectFailure(run, "Failed to perform seed load: " + error);
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings"}));
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()), config);
    EXPECT_EQ(FilesIn(machine.ClientDir()), files);
}

TEST(SeedProcedureTest, ConfigThatCannotBePatchedNeverRestartsTheService) {
    struct Case {
        const char* name;
        std::string diskFolderName;
        // What becomes of config.ini while the procedure connects.
        std::function<void(const ScriptedMachine&)> meanwhile;
    };
    const Case cases[] = {
        // The program runs from a folder whose name holds a line feed: the
        // config layer refuses to write such a seeding path.
        {"LineFeedInTheSeedingPath", "disk\nname", nullptr},
        // Written anew, config.ini would hold the patched keys alone: no
        // user, password or installation of the client.
        {"ConfigGone", "disk", [](const ScriptedMachine& machine) { fs::remove(machine.ClientConfigPath()); }},
        // Not read whole: writing back what was read would drop the rest.
        {"ConfigNotReadWhole", "disk",
         [](const ScriptedMachine& machine) {
             testsupport::WriteFile(machine.ClientConfigPath(), "\xEF\xBB\xBF" + DefaultConfig());
         }},
        // Another program emptied config.ini or rewrote it without the
        // client's account: patched, it would hold the seeding keys and no
        // User or Password.
        {"ConfigEmptied", "disk",
         [](const ScriptedMachine& machine) { testsupport::WriteFile(machine.ClientConfigPath(), ""); }},
        {"ConfigWithCommentsAlone", "disk",
         [](const ScriptedMachine& machine) {
             testsupport::WriteFile(machine.ClientConfigPath(), "; being written\r\n# by another program\r\n");
         }},
        {"ConfigWithABackupSectionOnly", "disk",
         [](const ScriptedMachine& machine) {
             testsupport::WriteFile(machine.ClientConfigPath(), "[Backup]\r\nExclude=*.tmp\r\n");
         }},
        {"ConfigWithAUserAndNoPassword", "disk",
         [](const ScriptedMachine& machine) {
             testsupport::WriteFile(machine.ClientConfigPath(),
                                    ClientConfig("User=Alice\r\nInstallationId=ab-12\r\n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        setup.diskFolderName = c.diskFolderName;
        ScriptedMachine machine(setup);
        bool connected = false;
        bool existed = false;
        std::string atThePatch;
        std::set<std::string> filesAtThePatch;
        machine.Environment().SetBeforeNewClient([&] {
            if (connected) return;
            connected = true;
            if (c.meanwhile) c.meanwhile(machine);
            existed = fs::exists(machine.ClientConfigPath());
            atThePatch = testsupport::ReadFile(machine.ClientConfigPath());
            filesAtThePatch = FilesIn(machine.ClientDir());
        });

        const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
        ExpectFailure(run, "Failed to perform seed load: Unable to patch config (101)");
        // The service was not told to shut down; config.ini is as the patch
        // found it (or still gone), and nothing else was left in the folder.
        EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings"}));
        EXPECT_EQ(fs::exists(machine.ClientConfigPath()), existed);
        EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()), atThePatch);
        EXPECT_EQ(FilesIn(machine.ClientDir()), filesAtThePatch);
    }
}

TEST(SeedProcedureTest, EveryWaitOfTheServiceIsBounded) {
    struct Case {
        const char* name;
        std::string scenario;
        std::string error;
        const char* lastMethod;
    } cases[] = {
        {"never running", "version: \"12.1.1.12243\"\nstatus_polls_before_running: 1000000\n",
         "Failed to perform seed load: The backup service is not running after 1 second (101)", "GetStatus"},
        {"never idle after cancel", BackupScenario("12.1.1.12243") + Repeated("initial_progress", 500) +
                                        "polls_after_cancel: 1000000\n",
         "Failed to perform seed load: The backup service is not idle after 1 second (101)", "GetBackupProgress"},
        {"no plug-ins", "version: \"12.1.1.12243\"\n",
         "Failed to perform seed load: No plugins to back up (101)", "EnumeratePlugins"},
        {"backup never starts", "version: \"12.1.1.12243\"\nplugin: \"FsBackupPlugin\"\n",
         "Failed to perform seed load: The backup has not started after 1 second (101)", "GetBackupProgress"},
    };
    SeedTimings timings = seedrig::ScaledTimings();
    timings.serviceRunningBound = std::chrono::seconds(1);
    timings.cancelBound = std::chrono::seconds(1);
    timings.backupStartBound = std::chrono::seconds(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        setup.scenario = c.scenario;
        ScriptedMachine machine(setup);

        const ScriptedRun run = machine.Run(timings);
        ExpectFailure(run, c.error);
        const Methods calls = CallsOf(machine, false);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.lastMethod);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartBackup"),
                  std::string(c.name) == "backup never starts" ? 1 : 0);
    }
}

TEST(SeedProcedureTest, ServiceThatNeverComesBackFailsWithinTheClientsBudget) {
    MachineSetup setup = NewClientSetup();
    ScriptedMachine machine(setup);
    // The next instance cannot read its scenario, and the supervisor does
    // not start such a program again: after the restart nothing listens.
    machine.Service()->WriteScenarioFileForTesting("this is no scenario");
    SeedTimings timings = seedrig::ScaledTimings();
    timings.clientTimeoutSeconds = 2;

    const auto start = std::chrono::steady_clock::now();
    const ScriptedRun run = machine.Run(timings);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ExpectFailure(run, "Failed to perform seed load: Unable to authorize (101)");
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings", "Shutdown"}));
    EXPECT_TRUE(CallsOf(machine, false).empty());
    // Patched all the same: nothing is undone after a failure.
    EXPECT_EQ(LoadConfig(machine.ClientConfigPath()).Get("SeedingMode").AsString(), "1");
}

TEST(SeedProcedureTest, ServiceErrorEndsTheRunWithItsTextAndCodeOnOneLine) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = BackupScenario("12.1.1.12243") +
                     "fault { method: \"StartBackup\" kind: LOGICAL_ERROR code: 601 "
                     "text: \"Plugin is busy\\r\\nError: forged line\" }\n";
    ScriptedMachine machine(setup);

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    ExpectFailure(run, "Failed to perform seed load: Plugin is busy  Error: forged line (601)");
    const Methods calls = CallsOf(machine, false);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartBackup"), 1);
    EXPECT_EQ(calls.back(), "StartBackup");
}

TEST(SeedProcedureTest, UnwritableScheduleFileRemovesNoSchedule) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = BackupScenario("12.0") +
                     "schedule_record { name: \"Nightly\" time: 0 daysOfWeek: 1 plugins: \"FsBackupPlugin\" "
                     "task: 1 isActive: true }\n";
    ScriptedMachine machine(setup);
    // A folder where the file should go: it cannot be replaced.
    fs::create_directories(machine.ClientDir() + "/RunOnce.cmd.offline");

    const ScriptedRun run = machine.Run(seedrig::ScaledTimings());
    EXPECT_FALSE(run.succeeded);
    const std::vector<std::string> errors = run.At(LogLevelError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to perform seed load: Unable to write schedule file: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].substr(errors[0].size() - 6), " (101)");
    const Methods calls = CallsOf(machine, false);
    EXPECT_EQ(calls.back(), "EnumerateScheduleRecords");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RemoveScheduleRecord"), 0);
}

}  // namespace
