/*
 * Runs the double for tests: the scenario is checked and written atomically into the test's
 * folder, the supervisor is spawned in a process group of its own with the double's command line,
 * and Start polls the journal and the port until the new instance is up. Stop signals the whole
 * group, waits within a bound, kills what is left and reaps the supervisor. Every journal query
 * builds a fresh JournalFile on the journal path, so each one reads the file again. The free
 * helpers pick and probe ports on the loopback address.
 */
#include "testsupport/double/ServiceDoubleRig.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include <google/protobuf/text_format.h>

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "foundation/FileText.h"
#include "foundation/Win32Exception.h"
#include "testsupport/double/ScenarioFile.h"

// Passed to posix_spawn so that the supervisor, and through it the double, gets the test process's
// environment.
extern char** environ;

namespace servicedouble {

namespace {

using Clock = std::chrono::steady_clock;

// Longer than the supervisor's own stop time-out (3 s).
const std::chrono::milliseconds kStopWait(6000);
// The poll step of Stop, WaitForLine and WaitForInstance; a 20000 ms start time-out is about 2000
// checks.
const std::chrono::milliseconds kPollInterval(10);

// Port and address go into network byte order; port 0 lets bind choose any free port.
sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A new TCP socket, closed when it goes; invalid when none could be made.
int NewTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Whether the process has ended, without reaping it: its id, and with it
// the process group's id, stays taken until it is reaped.
bool HasEnded(pid_t pid, int* status = nullptr) {
    // Zeroed because with WNOHANG and nothing to report, waitid leaves si_pid at 0.
    siginfo_t info{};
    // WNOWAIT leaves the process waitable, so Stop can still reap it; a failing waitid, for
    // example for a process that is not this one's child, counts as ended.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    if (info.si_pid != pid) return false;
    // si_status is the exit code after a normal exit but the signal number after a kill, so
    // Start's "code" may be a signal number.
    if (status != nullptr) *status = info.si_status;
    return true;
}

}  // namespace

std::string DoubleProgramPath() { return SERVICE_DOUBLE_PROGRAM; }
std::string SupervisorProgramPath() { return SERVICE_SUPERVISOR_PROGRAM; }

std::string ScenarioText(const ServiceDouble::Scenario& scenario) {
    std::string text;
    google::protobuf::TextFormat::PrintToString(scenario, &text);
    return text;
}

// The socket is closed on return, so another process may take the port before the double binds it.
unsigned short PickFreePort() {
    const FileDescriptor socket(NewTcpSocket());
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    // getsockname reads the port that the kernel gave to the bind of port 0.
    if (!socket.IsValid() || ::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("Cannot find a free port: " + GetErrorDescription(errno));
    }
    return ntohs(address.sin_port);
}

bool PortAccepts(unsigned short port) {
    const FileDescriptor socket(NewTcpSocket());
    const sockaddr_in address = Loopback(port);
    return socket.IsValid() &&
           ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The path members read options_.folder after options_ has been moved in, which holds only because
// options_ is declared before them.
ServiceDoubleRig::ServiceDoubleRig(RigOptions options)
    : options_(std::move(options)),
      scenarioPath_(options_.folder + "/scenario.txt"),
      journalPath_(options_.folder + "/journal.txt") {
    // Picked once, so every restarted instance and Endpoint use the same port.
    if (options_.port == 0) options_.port = PickFreePort();
    if (options_.doubleProgram.empty()) options_.doubleProgram = DoubleProgramPath();
    if (options_.supervisorProgram.empty()) options_.supervisorProgram = SupervisorProgramPath();
}

ServiceDoubleRig::~ServiceDoubleRig() { Stop(); }

std::string ServiceDoubleRig::Endpoint() const { return "TCP:127.0.0.1:" + PortText(); }

void ServiceDoubleRig::SetScenarioText(const std::string& text) {
    ServiceDouble::Scenario scenario;
    std::string error;
    // The parsed message only validates and is discarded; the raw text is what gets written, and
    // the double parses it itself.
    if (!ParseScenario(text, &scenario, &error)) throw std::runtime_error("Bad scenario: " + error);
    WriteScenarioFileForTesting(text);
    // Kept so that the next Start writes this text again.
    options_.scenarioText = text;
}

void ServiceDoubleRig::WriteScenarioFileForTesting(const std::string& text) {
    std::string error;
    if (!WriteFileAtomically(scenarioPath_, text, AtomicWriteOptions(), &error)) {
        throw std::runtime_error("Cannot write the scenario: " + error);
    }
}

void ServiceDoubleRig::Start() {
    if (supervisor_ > 0) return;
    // Start checks and rewrites the scenario first, so a bad text throws before any process
    // exists.
    SetScenarioText(options_.scenarioText);
    // Counting on from the journal keeps an older START line from matching: after instance 3 in a
    // reused journal, the supervisor begins at 4.
    const int instance = LatestInstance() + 1;

    std::vector<std::string> arguments = {options_.supervisorProgram,
                                          "--exit-with-parent",
                                          "--restart-delay-ms",
                                          std::to_string(options_.restartDelayMs),
                                          "--first-instance",
                                          std::to_string(instance),
                                          "--",
                                          options_.doubleProgram,
                                          "--port",
                                          PortText(),
                                          "--scenario",
                                          scenarioPath_,
                                          "--journal",
                                          journalPath_};
    if (!options_.clientDir.empty()) {
        arguments.push_back("--client-dir");
        arguments.push_back(options_.clientDir);
    }
    std::vector<char*> argv;
    // The pointers point into `arguments`, which must stay alive and unchanged until posix_spawn
    // returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // A process group of its own, so that Stop reaches the double too, and
    // the signals that the supervisor waits for in their default state.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group id 0 makes the supervisor's pid the group id, which is what kill(-supervisor_) relies
    // on.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask, so the supervisor starts with nothing blocked whatever the test thread had
    // blocked.
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t pid = -1;
    // posix_spawn does no PATH search here, and it returns an error number instead of setting
    // errno.
    const int result = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        throw std::runtime_error("Cannot start " + options_.supervisorProgram + ": " + GetErrorDescription(result));
    }
    supervisor_ = pid;

    if (!WaitForInstance(instance, options_.startTimeoutMs)) {
        int status = 0;
        // HasEnded does not reap, so the supervisor's status is still there to read before Stop
        // reaps it.
        const std::string why = HasEnded(supervisor_, &status)
                                    ? "the supervisor ended with code " + std::to_string(status)
                                    : "instance " + std::to_string(instance) + " did not come up in time";
        // Stopped before throwing so that no process outlives the failed Start.
        Stop();
        throw std::runtime_error("The service double did not start: " + why +
                                 " (its messages are on standard error)");
    }
}

void ServiceDoubleRig::Stop() {
    if (supervisor_ <= 0) return;
    ::kill(-supervisor_, SIGTERM);
    const Clock::time_point deadline = Clock::now() + kStopWait;
    while (!HasEnded(supervisor_) && Clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    // Whatever is left of the group; the unreaped supervisor keeps the
    // group's id from being given to anyone else meanwhile.
    ::kill(-supervisor_, SIGKILL);
    // The wait is retried only when a signal interrupted it; reaping frees the pid and the group
    // id.
    int status = 0;
    while (::waitpid(supervisor_, &status, 0) < 0 && errno == EINTR) {
    }
    // Reset so that later calls, the destructor's among them, do nothing.
    supervisor_ = -1;
}

bool ServiceDoubleRig::IsRunning() { return supervisor_ > 0 && !HasEnded(supervisor_); }

std::vector<JournalLine> ServiceDoubleRig::ReadJournal() const { return JournalFile(journalPath_).ReadJournal(); }

std::vector<JournalLine> ServiceDoubleRig::Calls(const std::string& name) const {
    return JournalFile(journalPath_).Calls(name);
}

int ServiceDoubleRig::LatestInstance() const { return JournalFile(journalPath_).LatestInstance(); }

bool ServiceDoubleRig::StartRecordOf(int instance, ServiceDouble::StartRecord* record) const {
    return JournalFile(journalPath_).StartRecordOf(instance, record);
}

bool ServiceDoubleRig::WaitForLine(const std::function<bool(const JournalLine&)>& match, int timeoutMs,
                                   JournalLine* found) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Each pass scans the whole journal from the start, so a line written before the call
        // matches at once, and the earliest match wins.
        for (const JournalLine& line : ReadJournal()) {
            if (!match(line)) continue;
            if (found != nullptr) *found = line;
            return true;
        }
        // The deadline is checked after a scan, so a time-out of 0 still scans once.
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool ServiceDoubleRig::WaitForInstance(int instance, int timeoutMs) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ServiceDouble::StartRecord record;
        // Both must hold: the instance's START record and a connection accepted on the port.
        if (StartRecordOf(instance, &record) && PortAccepts(options_.port)) return true;
        // A supervisor that has already ended, for example with code 2 for a scenario the double
        // rejects, ends the wait early instead of running out the time.
        if (Clock::now() >= deadline || (supervisor_ > 0 && HasEnded(supervisor_))) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace servicedouble
