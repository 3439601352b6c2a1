// The seed-load procedure end to end: the test driver runs the worker from a
// disk folder against the service double, with real client processes, real
// TCP on 127.0.0.1 and real files, and the tests read what the double
// journalled, what the driver reported, what it logged and what became of
// the client's files.

#include "config/ConfigFileSettings.h"
#include "config/SettingsStore.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using seedrig::DriverRun;
using seedrig::LogLine;
using seedrig::MachineSetup;
using seedrig::SeedMachine;
using Methods = std::vector<std::string>;

// A password distinctive enough that a plain search finds it in any log line that leaks it.
const char kPassword[] = "Pw-7q2Zr-Unique";
// The whole driver run is cut off after 60 seconds.
const std::chrono::milliseconds kDriverLimit(60000);

// Progress("Backup", "FsBackupPlugin") gives programStatus: "Backup" currentPlugin:
// "FsBackupPlugin"; with no plug-in the second field is left out.
std::string Progress(const std::string& status, const std::string& plugin = "") {
    std::string text = "programStatus: \"" + status + "\"";
    if (!plugin.empty()) text += " currentPlugin: \"" + plugin + "\"";
    return text;
}

// `count` progress replies of a busy service under the scenario's `field`.
std::string Repeated(const std::string& field, int count) {
    std::string text;
    // Repeated("x", 2) gives two lines of the form x { programStatus: "Backup" }.
    for (int i = 0; i < count; ++i) text += field + " { " + Progress("Backup") + " }\n";
    return text;
}

// Each session has both counts at 1; only the changed and processed sizes vary between calls.
std::string Session(int id, const std::string& type, const std::string& state, int changed, int processed,
                    const std::string& plugin = "FsBackupPlugin") {
    return "session { id: " + std::to_string(id) + " sessionType: \"" + type + "\" sessionState: \"" + state +
           "\" pluginName: \"" + plugin + "\" statistics { changed { count: 1 size: " + std::to_string(changed) +
           " } processed { count: 1 size: " + std::to_string(processed) + " } } }";
}

// A client at `version` with three plug-ins (one the name table does not
// know), a backup that plays five progress replies, one list of running
// sessions and a final list with a backup session of each known plug-in.
std::string BackupScenario(const std::string& version) {
    std::string text;
    // An empty version leaves the field out, which the procedure treats as an older client.
    if (!version.empty()) text += "version: \"" + version + "\"\n";
    // The double lists a plug-in in lower case and one with an unknown name; the full run expects
    // them started as SystemStateBackupPlugin and UndefinedBackupPlugin.
    text += "require_authorize: true\n"
            "status_polls_before_running: 2\n"
            "plugin: \"FsBackupPlugin\"\n"
            "plugin: \"systemstatebackupplugin\"\n"
            "plugin: \"NoSuchPlugin\"\n";
    // Five busy replies while the backup runs.
    for (int i = 0; i < 5; ++i) text += "backup_progress { " + Progress("Backup", "FsBackupPlugin") + " }\n";
    // The expected line "progress 107 53 Backup" matches the sizes of sessions 7 and 9 added (100
    // + 7 changed, 50 + 3 processed); the restore session and the completed session 6 add nothing.
    text += "recent_sessions { " + Session(7, "Backup", "InProcess", 100, 50) + " " +
            Session(8, "Restore", "InProcess", 1000, 1000) + " " +
            Session(9, "Continuous data protection", "InProcessWithFaults", 7, 3) + " " +
            Session(6, "Backup", "Completed", 10000, 10000) + " }\n";
    // The final list comes out of id order (7, 3, 5); the driver's output lists it as 3, 5, 7.
    text += "final_sessions { " + Session(7, "Backup", "Completed", 100, 100) + " " +
            Session(3, "Restore", "Completed", 0, 0) + " " +
            Session(5, "Backup", "Interrupted", 0, 0, "systemstatebackupplugin") + " }\n";
    return text;
}

// The sections that the seed load must leave byte for byte, in the form in
// which the client's INI engine writes them (a blank line ends every
// section).
const char kOtherSections[] =
    "[Logging]\r\n"
    "; kept as it is\r\n"
    "LogLevel=Debug\r\n"
    "\r\n"
    "[Backup]\r\n"
    "Exclude=*.tmp\r\n"
    "\r\n";

// The General section, a blank line, then the other sections byte for byte.
std::string ClientConfig(const std::string& generalLines) {
    return "[General]\r\n" + generalLines + "\r\n" + kOtherSections;
}

std::string DefaultConfig() {
    return ClientConfig("User=Alice\r\nPassword=" + std::string(kPassword) + "\r\nInstallationId=ab-12\r\n");
}

// A client at 12.1.1.12243 with valid credentials, its branding file written with three
// parameters, parameter 21 naming the marker.
MachineSetup NewClientSetup() {
    MachineSetup setup;
    setup.configIni = DefaultConfig();
    setup.clientBranding = {{1, "BrandOne"}, {8, "https://storage.example"}, {21, "Miravane"}};
    setup.scenario = BackupScenario("12.1.1.12243");
    return setup;
}

// The methods of the calls made to the first instance, or to every later
// one, in order.
Methods CallsOf(const SeedMachine& machine, bool firstInstance) {
    Methods methods;
    for (const servicedouble::JournalLine& line : machine.Service()->ReadJournal()) {
        if (!line.IsCall()) continue;
        // Instance 1 is the service before the restart; every higher instance counts as after it.
        if ((line.instance == 1) == firstInstance) methods.push_back(line.name);
    }
    return methods;
}

// The request text of every call to the method, in journal order.
std::vector<std::string> TextsOf(const SeedMachine& machine, const std::string& method) {
    std::vector<std::string> texts;
    for (const servicedouble::JournalLine& line : machine.Service()->Calls(method)) texts.push_back(line.text);
    return texts;
}

// Levels are one-letter codes as the log parser yields them: "L" for the step lines, "W" for
// warnings, "E" for errors.
std::vector<std::string> LinesAt(const std::vector<LogLine>& log, const std::string& level) {
    std::vector<std::string> texts;
    for (const LogLine& line : log) {
        if (line.level == level) texts.push_back(line.text);
    }
    return texts;
}

// Splits at line feeds: a last line without LF is kept, and a trailing LF adds no empty line, so
// "a\nb\n" gives "a" and "b".
std::vector<std::string> OutputLines(const DriverRun& run) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < run.output.size()) {
        std::string::size_type end = run.output.find('\n', start);
        if (end == std::string::npos) end = run.output.size();
        lines.push_back(run.output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    // Names only, one level deep, so added .offline files show as new entries.
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

SettingsStore LoadConfig(const std::string& path) { return ConfigFileSettings(path, false).Load(); }

std::string After(const std::string& text, const std::string& marker) {
    const std::string::size_type at = text.find(marker);
    // Everything from the first occurrence of the marker to the end, or empty when it is absent;
    // used to compare everything from [Logging] on.
    return at == std::string::npos ? std::string() : text.substr(at);
}

// What a test keeps of the client's folder before the run.
struct ClientSnapshot {
    std::string config;
    std::string branding;
    std::set<std::string> files;
};

ClientSnapshot TakeSnapshot(const SeedMachine& machine) {
    // Taken before the run, so ExpectUntouched compares against the client's files as set up.
    return ClientSnapshot{testsupport::ReadFile(machine.ClientConfigPath()),
                          testsupport::ReadFile(machine.ClientBrandingPath()), FilesIn(machine.ClientDir())};
}

void ExpectUntouched(const SeedMachine& machine, const ClientSnapshot& before) {
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()), before.config);
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath()), before.branding);
    EXPECT_EQ(FilesIn(machine.ClientDir()), before.files);
}

// A failed run: exit code 1, "finished 0", exactly one Error line with this
// text, no "Exit" line, and the password in no log line.
void ExpectFailure(const SeedMachine& machine, const DriverRun& run, const std::string& errorLine) {
    // An ASSERT in this void helper returns from the helper only; the calling test goes on with
    // its own checks.
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    const std::vector<std::string> output = OutputLines(run);
    EXPECT_NE(std::find(output.begin(), output.end(), "finished 0"), output.end()) << run.output;
    const std::vector<LogLine> log = seedrig::ParseLogLines(machine.ReadDriverLog());
    // Exactly one Error line and no other: a second error line fails the comparison too.
    EXPECT_EQ(LinesAt(log, "E"), std::vector<std::string>{errorLine});
    const std::vector<std::string> steps = LinesAt(log, "L");
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "Exit"), steps.end());
    // Every parsed line is searched for the password, not only the error line.
    for (const LogLine& line : log) EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
}

TEST(SeedProcedureTest, FullRunAgainstANewClient) {
    MachineSetup setup = NewClientSetup();
    SeedMachine machine(setup);
    fs::create_directories(machine.DiskDir() + "/alice");  // where the credentials are saved
    const ClientSnapshot before = TakeSnapshot(machine);

    // ScaledTimings shortens the procedure's waits so the run fits within kDriverLimit.
    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;

    // The service's calls, in order: the first connection, then the one
    // after the restart.
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings", "Shutdown"}));
    // After the restart: three GetStatus calls, as the scenario reports not running for two polls;
    // one progress reading finds the service idle; then the plug-ins and one StartBackup for each
    // of the three.
    EXPECT_EQ(CallsOf(machine, false),
              (Methods{"Authorize", "TakeControl", "GetStatus", "GetStatus", "GetStatus", "GetBackupProgress",
                       "EnumeratePlugins", "StartBackup", "StartBackup", "StartBackup",
                       // started; the loop: busy twice, then two idle readings
                       "GetBackupProgress", "GetBackupProgress", "GetBackupProgress", "GetBackupProgress",
                       "EnumerateRecentSessions", "GetBackupProgress", "GetBackupProgress",
                       "EnumerateRecentSessions", "GetBackupProgress", "GetBackupProgress",
                       // the final list
                       "EnumerateRecentSessions"}));
    // The settings are enumerated under the path "All".
    EXPECT_NE(TextsOf(machine, "EnumerateSettings").at(0).find("path: \"All\""), std::string::npos);
    const std::vector<std::string> starts = TextsOf(machine, "StartBackup");
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], "plugin: \"FsBackupPlugin\"");
    EXPECT_EQ(starts[1], "plugin: \"SystemStateBackupPlugin\"");
    // The unknown name "NoSuchPlugin" is started as UndefinedBackupPlugin.
    EXPECT_EQ(starts[2], "plugin: \"UndefinedBackupPlugin\"");
    for (const std::string& text : TextsOf(machine, "Authorize")) {
        // The user name from config.ini is sent in lower case to every Authorize, before and after
        // the restart.
        EXPECT_NE(text.find("user: \"alice\""), std::string::npos) << text;
    }

    // What the GUI saw: one snapshot per pass, then the outcome and the
    // sessions of the final list by id.
    EXPECT_EQ(OutputLines(run), (std::vector<std::string>{"started", "progress 107 53 Backup", "progress 0 0 Idle",
                                                          "finished 1", "session 3 Restore Completed",
                                                          "session 5 Backup Interrupted",
                                                          "session 7 Backup Completed"}));

    // config.ini patched before the restart, and nothing else changed.
    servicedouble::ServiceDoubleRig& service = *machine.Service();
    ServiceDouble::StartRecord restarted;
    // The start record of the newest instance holds the General settings the restarted service
    // read, so this checks what it saw, not only the file.
    ASSERT_TRUE(service.StartRecordOf(service.LatestInstance(), &restarted));
    std::map<std::string, std::string> general;
    for (const auto& setting : restarted.general()) general[setting.name()] = setting.value();
    EXPECT_EQ(general["SeedingMode"], "1");
    EXPECT_EQ(general["SeedingPath"], machine.DiskDir());
    // A new client gets no Protocol or Server setting.
    EXPECT_EQ(general.count("Protocol"), 0u);
    EXPECT_EQ(general.count("Server"), 0u);
    const std::string config = testsupport::ReadFile(machine.ClientConfigPath());
    // The sections after General are byte for byte as the client's INI engine wrote them.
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
    EXPECT_TRUE(machine.ClientProcess()->Wait(5000));
    EXPECT_TRUE(machine.Marker()->IsRunning());

    // The credentials beside the program, readable by their owner only.
    const std::string saved = machine.DiskDir() + "/alice/config.ini";
    SettingsStore credentials = LoadConfig(saved);
    EXPECT_EQ(credentials.Get("User").AsString(), "alice");
    EXPECT_EQ(credentials.Get("Password").AsString(), kPassword);
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    // Only the owner's read and write bits are set; group and others have none.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The log: the steps at level Log in order, no Error, no password.
    const std::vector<LogLine> log = seedrig::ParseLogLines(machine.ReadDriverLog());
    // The step names are compared as the driver logs them, in this exact order, ending with
    // "Exit".
    EXPECT_EQ(LinesAt(log, "L"),
              (std::vector<std::string>{"Terminate KQ", "Find KQ directory", "KQ directory is " + machine.ClientDir(),
                                        "Load config", "Get settings", "Patch config", "Restart DV",
                                        "Wait DV initialization", "Start backup", "Wait backup started",
                                        "Wait backup finished and gather stats", "Save username/password",
                                        "Exit"}));
    EXPECT_TRUE(LinesAt(log, "E").empty());
    // The raw log lines are searched as well, so a password in a line the parser skips is also
    // caught.
    for (const std::string& line : machine.ReadDriverLog()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST(SeedProcedureTest, OldClientKeepsOfflineCopiesAndMovesItsSchedules) {
    MachineSetup setup = NewClientSetup();
    // 12.1.1.12242 is one below the version 12.1.1.12243 the warning names, so this client counts
    // as old.
    setup.scenario = BackupScenario("12.1.1.12242") +
                     "schedule_record { name: \"Nightly\" time: 79200 daysOfWeek: 31 "
                     "plugins: \"FsBackupPlugin\\tSystemStateBackupPlugin\\tFsBackupPlugin\" task: 1 isActive: true }\n"
                     "schedule_record { name: \"Weekend\" time: 3900 daysOfWeek: 127 "
                     "plugins: \"a\\t\\tb\" task: 1 isActive: true }\n";
    SeedMachine machine(setup);
    const ClientSnapshot before = TakeSnapshot(machine);

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;

    // Byte copies of both files as they were.
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath() + ".offline"), before.config);
    EXPECT_EQ(testsupport::ReadFile(machine.ClientBrandingPath() + ".offline"), before.branding);

    // config.ini: a file-system server beside the program, seeding on.
    SettingsStore patched = LoadConfig(machine.ClientConfigPath());
    EXPECT_EQ(patched.Get("Protocol").AsString(), "FS");
    // The server is the user's folder beside the program.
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
    // Parameter 8 keeps its key with an empty value; 1 and 21 are unchanged.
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
    // One RemoveScheduleRecord per record, both before EnumeratePlugins.
    const Methods expectedStart{"Authorize", "TakeControl", "GetStatus", "GetStatus", "GetStatus",
                                "GetBackupProgress", "EnumerateScheduleRecords", "RemoveScheduleRecord",
                                "RemoveScheduleRecord", "EnumeratePlugins"};
    ASSERT_GE(calls.size(), expectedStart.size());
    EXPECT_EQ(Methods(calls.begin(), calls.begin() + expectedStart.size()), expectedStart);

    const std::vector<LogLine> log = seedrig::ParseLogLines(machine.ReadDriverLog());
    const std::vector<std::string> steps = LinesAt(log, "L");
    ASSERT_GE(steps.size(), 7u);
    // The copy step comes right after "Get settings" and before "Patch config"; in the new-client
    // run index 5 is "Patch config".
    EXPECT_EQ(steps[5], "Copy settings files");
    EXPECT_EQ(steps[6], "Patch config");
    EXPECT_TRUE(LinesAt(log, "E").empty());
}

TEST(SeedProcedureTest, MissingVersionCountsAsAnOldClientWithAWarning) {
    MachineSetup setup = NewClientSetup();
    setup.scenario = BackupScenario("");
    SeedMachine machine(setup);

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(fs::exists(machine.ClientConfigPath() + ".offline"));
    // With no version, the client gets the old-client changes: the .offline copy and Protocol FS.
    EXPECT_EQ(LoadConfig(machine.ClientConfigPath()).Get("Protocol").AsString(), "FS");
    const std::vector<std::string> warnings =
        LinesAt(seedrig::ParseLogLines(machine.ReadDriverLog()), "W");
    // The warning is logged exactly once.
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
        SeedMachine machine(setup);

        const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        const Methods calls = CallsOf(machine, false);
        // The cancel is sent once, however many busy readings come before it.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CancelOperation"), 1);
        const auto cancel = std::find(calls.begin(), calls.end(), "CancelOperation");
        const auto plugins = std::find(calls.begin(), calls.end(), "EnumeratePlugins");
        EXPECT_LT(cancel, plugins);
        // A progress reading comes right before the cancel and another right after it, and the
        // cancel precedes EnumeratePlugins.
        EXPECT_EQ(*(cancel - 1), "GetBackupProgress");
        EXPECT_EQ(*(cancel + 1), "GetBackupProgress");
    }
}

TEST(SeedProcedureTest, WithoutTheMarkerProcessNothingIsTouched) {
    MachineSetup setup = NewClientSetup();
    setup.startMarker = false;
    // A marker name that no process carries.
    setup.diskBranding = {{21, "NoSuchMarkerAnywhere"}};
    SeedMachine machine(setup);
    const ClientSnapshot before = TakeSnapshot(machine);

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ExpectFailure(machine, run, "Failed to perform seed load: KQ directory is not found (101)");
    // The search fails before any connection, so the service gets no call at all.
    EXPECT_TRUE(CallsOf(machine, true).empty());
    ExpectUntouched(machine, before);
}

TEST(SeedProcedureTest, RefusedAuthorisationStopsBeforeAnyChange) {
    MachineSetup setup = NewClientSetup();
    // The service refuses authorisation with code 204 and the run stops after that first call.
    setup.scenario = "authorize_code: 204\n" + BackupScenario("12.1.1.12243");
    SeedMachine machine(setup);
    const ClientSnapshot before = TakeSnapshot(machine);

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ExpectFailure(machine, run, "Failed to perform seed load: Unable to authorize (101)");
    EXPECT_EQ(CallsOf(machine, true), Methods{"Authorize"});
    ExpectUntouched(machine, before);
    // The client's own process was stopped first; nothing brings it back.
    EXPECT_TRUE(machine.ClientProcess()->Wait(5000));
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
        SeedMachine machine(setup);
        const ClientSnapshot before = TakeSnapshot(machine);

        const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
        ExpectFailure(machine, run, c.error);
        // All cases fail before connecting: the service sees no call.
        EXPECT_TRUE(CallsOf(machine, true).empty());
        ExpectUntouched(machine, before);
    }
}

TEST(SeedProcedureTest, OldClientWithoutBrandingFileLeavesNoCopies) {
    MachineSetup setup = NewClientSetup();
    setup.writeClientBranding = false;
    // Version 11.9 is older than 12.1.1.12243, so copying the branding file is attempted and
    // fails.
    setup.scenario = BackupScenario("11.9");
    SeedMachine machine(setup);
    const std::string config = testsupport::ReadFile(machine.ClientConfigPath());
    const std::set<std::string> files = FilesIn(machine.ClientDir());

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    // The standard library's filesystem_error text is passed through as is, with source and target
    // in brackets and no code suffix.
    const std::string error = "filesystem error: cannot copy file: No such file or directory [" +
                              machine.ClientBrandingPath() + "] [" + machine.ClientBrandingPath() + ".offline]";
    ExpectFailure(machine, run, "Failed to perform seed load: " + error);
    // Settings were read but no Shutdown followed, so the service was never restarted.
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings"}));
    EXPECT_EQ(testsupport::ReadFile(machine.ClientConfigPath()), config);
    // Neither .offline copy is left behind.
    EXPECT_EQ(FilesIn(machine.ClientDir()), files);
}

TEST(SeedProcedureTest, ConfigThatCannotBePatchedNeverRestartsTheService) {
    MachineSetup setup = NewClientSetup();
    // The program runs from a folder whose name holds a line feed: the
    // config layer refuses to write such a seeding path, so the patch is
    // incomplete and the service must not be restarted on it.
    setup.diskFolderName = "disk\nname";
    SeedMachine machine(setup);

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ExpectFailure(machine, run, "Failed to perform seed load: Unable to patch config (101)");
    // The failed patch comes before Shutdown, so the running service is left as it was.
    EXPECT_EQ(CallsOf(machine, true), (Methods{"Authorize", "TakeControl", "EnumerateSettings"}));
    // No seeding path was written to the file.
    EXPECT_TRUE(LoadConfig(machine.ClientConfigPath()).Get("SeedingPath").IsEmpty());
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
    // Each bound is 1 second so that a case that never meets its condition ends quickly.
    SeedTimings timings = seedrig::ScaledTimings();
    timings.serviceRunningBound = std::chrono::seconds(1);
    timings.cancelBound = std::chrono::seconds(1);
    timings.backupStartBound = std::chrono::seconds(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        setup.scenario = c.scenario;
        SeedMachine machine(setup);

        const DriverRun run = machine.RunDriver(timings, kDriverLimit);
        ExpectFailure(machine, run, c.error);
        const Methods calls = CallsOf(machine, false);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.lastMethod);
        // Only the last case gets as far as StartBackup, and it calls it once.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartBackup"),
                  std::string(c.name) == "backup never starts" ? 1 : 0);
    }
}

TEST(SeedProcedureTest, ServiceThatNeverComesBackFailsWithinTheClientsBudget) {
    MachineSetup setup = NewClientSetup();
    SeedMachine machine(setup);
    // The next instance cannot read its scenario, and the supervisor does
    // not start such a program again: after the restart nothing listens.
    machine.Service()->WriteScenarioFileForTesting("this is no scenario");
    SeedTimings timings = seedrig::ScaledTimings();
    // A client timeout of 2 seconds; the whole run must end within 20.
    timings.clientTimeoutSeconds = 2;

    const auto start = std::chrono::steady_clock::now();
    const DriverRun run = machine.RunDriver(timings, kDriverLimit);
    // The run must end well before the 60-second driver limit, showing the reconnect attempts are
    // bounded.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ExpectFailure(machine, run, "Failed to perform seed load: Unable to authorize (101)");
    // The first instance got its Shutdown and no later instance received a call.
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
    SeedMachine machine(setup);

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    // CR and LF each become a blank, giving two spaces between "busy" and "Error", and code 601 is
    // kept; the text stays on one log line.
    ExpectFailure(machine, run, "Failed to perform seed load: Plugin is busy  Error: forged line (601)");
    const Methods calls = CallsOf(machine, false);
    // The first StartBackup fails and no further plug-in is started.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartBackup"), 1);
    EXPECT_EQ(calls.back(), "StartBackup");
}

// The service is killed in the middle of the backup and its supervisor
// starts it again: the procedure reconnects, logs in again and finds the
// service idle. Only the sessions that the restarted service lists tell
// whether the backups ran.
TEST(SeedProcedureTest, ServiceKilledDuringTheBackupSucceedsOnlyWithItsSessions) {
    // A list with the FsBackupPlugin backup still in process.
    const std::string running = "recent_sessions { " + Session(7, "Backup", "InProcess", 100, 50) + " }\n";
    // Sessions for both known plug-ins, one interrupted and one completed; the error expectations
    // show the plug-in started as UndefinedBackupPlugin is never required to have a session.
    const std::string interrupted =
        "recent_sessions { " + Session(7, "Backup", "Interrupted", 100, 50) + " " +
        Session(5, "Backup", "Completed", 0, 0, "SystemStateBackupPlugin") + " }\n";
    struct Case {
        const char* name;
        std::string sessions;  // what the restarted service lists
        std::vector<std::string> error;
        std::vector<std::string> sessionLines;
    } cases[] = {
        {"no session listed", "",
         {"Failed to perform seed load: The backup service lists no backup session for FsBackupPlugin, "
          "SystemStateBackupPlugin (101)"},
         {}},
        {"one plug-in's session missing", running,
         {"Failed to perform seed load: The backup service lists no backup session for SystemStateBackupPlugin (101)"},
         {"session 7 Backup InProcess"}},
        {"every session listed", interrupted, {}, {"session 5 Backup Completed", "session 7 Backup Interrupted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineSetup setup = NewClientSetup();
        // The second instance's fourth progress call (the backup has been
        // running for two of them) ends the process without a reply; its
        // final list is never reached.
        setup.scenario = "version: \"12.1.1.12243\"\nrequire_authorize: true\n"
                         "plugin: \"FsBackupPlugin\"\nplugin: \"SystemStateBackupPlugin\"\nplugin: \"NoSuchPlugin\"\n" +
                         Repeated("backup_progress", 20) + c.sessions +
                         "final_sessions { " + Session(7, "Backup", "Completed", 100, 100) + " }\n"
                         "fault { method: \"GetBackupProgress\" kind: EXIT_PROCESS skip: 3 count: 1 }\n";
        SeedMachine machine(setup);

        const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
        ASSERT_TRUE(run.exited) << run.output << run.errors;
        // At least three instances: before the restart, after it, and the one the supervisor
        // started after the kill.
        EXPECT_GE(machine.Service()->LatestInstance(), 3);
        const std::vector<LogLine> log = seedrig::ParseLogLines(machine.ReadDriverLog());
        EXPECT_EQ(LinesAt(log, "E"), c.error);
        std::vector<std::string> sessionLines;
        for (const std::string& line : OutputLines(run)) {
            // rfind with position 0 is a prefix test: only lines starting with "session " are
            // kept.
            if (line.rfind("session ", 0) == 0) sessionLines.push_back(line);
        }
        // The final list reaches the worker either way.
        EXPECT_EQ(sessionLines, c.sessionLines);
        const std::vector<std::string> output = OutputLines(run);
        // "finished 1" and exit code 0 only when every required plug-in has a listed session,
        // whatever the sessions' states.
        EXPECT_NE(std::find(output.begin(), output.end(), c.error.empty() ? "finished 1" : "finished 0"),
                  output.end())
            << run.output;
        EXPECT_EQ(run.exitCode, c.error.empty() ? 0 : 1);
    }
}

TEST(SeedProcedureTest, UnwritableScheduleFileRemovesNoSchedule) {
    MachineSetup setup = NewClientSetup();
    // Version 12.0 is old, so schedules are written to RunOnce.cmd.offline before being removed.
    setup.scenario = BackupScenario("12.0") +
                     "schedule_record { name: \"Nightly\" time: 0 daysOfWeek: 1 plugins: \"FsBackupPlugin\" "
                     "task: 1 isActive: true }\n";
    SeedMachine machine(setup);
    // A folder where the file should go: it cannot be replaced.
    fs::create_directories(machine.ClientDir() + "/RunOnce.cmd.offline");

    const DriverRun run = machine.RunDriver(seedrig::ScaledTimings(), kDriverLimit);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> errors = LinesAt(seedrig::ParseLogLines(machine.ReadDriverLog()), "E");
    ASSERT_EQ(errors.size(), 1u);
    // The message starts with the fixed prefix; the part after it varies and is not compared.
    EXPECT_EQ(errors[0].rfind("Failed to perform seed load: Unable to write schedule file: ", 0), 0u) << errors[0];
    // The last six characters carry code 101.
    EXPECT_EQ(errors[0].substr(errors[0].size() - 6), " (101)");
    const Methods calls = CallsOf(machine, false);
    // Enumeration was the last call: a failed write removes no record from the service.
    EXPECT_EQ(calls.back(), "EnumerateScheduleRecords");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RemoveScheduleRecord"), 0);
}

}  // namespace
