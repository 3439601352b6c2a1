#pragma once
// The backup-service double for tests: writes a scenario, starts the double
// under its supervisor on a free port of 127.0.0.1, reads the journal, and
// stops everything again.
//
// A rig owns one supervisor process, started in a process group of its own;
// the double runs as the supervisor's child in that group. Stop (and the
// destructor) signals the whole group and reaps the supervisor, so nothing
// is left behind, also when a test fails; the supervisor ends on its own
// when the test process dies, and the double when the supervisor dies.
// Start the rig on a thread that lives as long as the rig (the test's own
// thread): the supervisor takes the end of the starting thread for the end
// of its parent. The rig kills nothing by name.
//
// One thread uses a rig. Failures of Start raise std::runtime_error with the
// reason; the waits return false when their time runs out.
//
// Typical use:
//   testsupport::TempFolder folder("double");
//   servicedouble::ServiceDoubleRig rig({folder.String(), R"(version: "12.1.1.12243")"});
//   rig.Start();
//   RpcClientChannel channel("127.0.0.1", rig.PortText(), true);
//   ...
//   EXPECT_EQ(rig.Calls("Authorize").size(), 1u);

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "Scenario.pb.h"
#include "testsupport/double/Journal.h"

namespace servicedouble {

struct RigOptions {
    // An existing folder of the test's own: "scenario.txt" and
    // "journal.txt" go there.
    std::string folder;
    // The Scenario in protobuf text format (see Scenario.proto).
    std::string scenarioText;
    // The folder whose config.ini the double reports on its START line;
    // empty: none.
    std::string clientDir;
    // 0: a free port of 127.0.0.1 is picked when the rig is made.
    unsigned short port = 0;
    // How long Start waits for the first instance.
    int startTimeoutMs = 20000;
    // The supervisor's pause before a restart.
    int restartDelayMs = 50;
    // The programs; empty: the ones of this build.
    std::string doubleProgram;
    std::string supervisorProgram;
};

class ServiceDoubleRig {
public:
    // Picks the port; starts nothing.
    explicit ServiceDoubleRig(RigOptions options);
    ServiceDoubleRig(const ServiceDoubleRig&) = delete;
    ServiceDoubleRig& operator=(const ServiceDoubleRig&) = delete;
    // Stop().
    ~ServiceDoubleRig();

    // Checks and writes the scenario, starts the supervisor with the double,
    // and waits until the next instance has written its START line and the
    // port accepts. Instances count on from the journal's last one. Raises
    // std::runtime_error for a scenario that does not parse, or when no
    // instance came up in time (the group is stopped again then).
    void Start();
    // SIGTERM to the process group, a bounded wait for the supervisor (which
    // stops the double), then SIGKILL to whatever of the group is left, and
    // the supervisor reaped. Does nothing when not started.
    void Stop();
    // Whether the supervisor still runs.
    bool IsRunning();

    // Replaces the scenario file at once (atomically); the next instance
    // reads it. Raises std::runtime_error for a text that does not parse.
    void SetScenarioText(const std::string& text);
    // The same without the check, for staging a scenario that cannot run.
    void WriteScenarioFileForTesting(const std::string& text);

    unsigned short Port() const { return options_.port; }
    std::string PortText() const { return std::to_string(options_.port); }
    // "TCP:127.0.0.1:<port>", the client's form of the service endpoint.
    std::string Endpoint() const;
    const std::string& ScenarioPath() const { return scenarioPath_; }
    const std::string& JournalPath() const { return journalPath_; }
    pid_t SupervisorPid() const { return supervisor_; }

    // Every complete line of the journal so far, in order.
    std::vector<JournalLine> ReadJournal() const;
    // The calls of one method (or the START or EXIT lines), in order.
    std::vector<JournalLine> Calls(const std::string& name) const;
    // The highest instance number that wrote a START line; 0 before any.
    int LatestInstance() const;
    // The START record of an instance. False when it has none.
    bool StartRecordOf(int instance, ServiceDouble::StartRecord* record) const;

    // Waits until a journal line matches; copies it to `found` when given.
    bool WaitForLine(const std::function<bool(const JournalLine&)>& match, int timeoutMs,
                     JournalLine* found = nullptr) const;
    // Waits until `instance` has written its START line and the port
    // accepts a connection.
    bool WaitForInstance(int instance, int timeoutMs = 20000) const;

private:
    RigOptions options_;
    std::string scenarioPath_;
    std::string journalPath_;
    pid_t supervisor_ = -1;
};

// The text form of a scenario built as a message.
std::string ScenarioText(const ServiceDouble::Scenario& scenario);
// A port of 127.0.0.1 that was free a moment ago.
unsigned short PickFreePort();
// Whether a TCP connection to 127.0.0.1:port is accepted now.
bool PortAccepts(unsigned short port);
// The programs of this build.
std::string DoubleProgramPath();
std::string SupervisorProgramPath();

}  // namespace servicedouble
