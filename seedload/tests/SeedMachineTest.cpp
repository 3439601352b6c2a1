// Real-machine runs of the seed load: the test driver runs the worker from a
// disk folder against the service double under its supervisor, with real
// client processes, real TCP on 127.0.0.1 and real files. Only what needs a
// real process stays here (the double killed and brought back by its
// supervisor); the procedure's logic is tested in-process
// (SeedProcedureTest). Each test runs in a PID namespace of its own.

#include "seedload/tests/SeedScenarios.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace seedtests;
using seedrig::DriverRun;
using seedrig::LogLine;
using seedrig::SeedMachine;

const std::chrono::milliseconds kDriverLimit(60000);

std::vector<std::string> LinesAt(const std::vector<LogLine>& log, const std::string& level) {
    std::vector<std::string> texts;
    for (const LogLine& line : log) {
        if (line.level == level) texts.push_back(line.text);
    }
    return texts;
}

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

// The service is killed in the middle of the backup and its supervisor
// starts it again: the procedure reconnects, logs in again and finds the
// service idle. Only the sessions that the restarted service lists tell
// whether the backups ran.
TEST(SeedMachineTest, ServiceKilledDuringTheBackupSucceedsOnlyWithItsSessions) {
    const std::string running = "recent_sessions { " + Session(7, "Backup", "InProcess", 100, 50) + " }\n";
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
        EXPECT_GE(machine.Service()->LatestInstance(), 3);
        const std::vector<LogLine> log = seedrig::ParseLogLines(machine.ReadDriverLog());
        EXPECT_EQ(LinesAt(log, "E"), c.error);
        std::vector<std::string> sessionLines;
        for (const std::string& line : OutputLines(run)) {
            if (line.rfind("session ", 0) == 0) sessionLines.push_back(line);
        }
        // The final list reaches the worker either way.
        EXPECT_EQ(sessionLines, c.sessionLines);
        const std::vector<std::string> output = OutputLines(run);
        EXPECT_NE(std::find(output.begin(), output.end(), c.error.empty() ? "finished 1" : "finished 0"),
                  output.end())
            << run.output;
        EXPECT_EQ(run.exitCode, c.error.empty() ? 0 : 1);
    }
}

}  // namespace
