// Keeps the backup-service double running the way a service manager keeps
// the real service running: it starts the program, starts it again whenever
// it ends or is killed, and stops it and itself on SIGTERM, SIGINT or SIGHUP.
// The deployment analogue is a systemd unit with Restart=always (RestartSec=
// for --restart-delay-ms, StartLimitBurst=/StartLimitIntervalSec= for the
// rate bound, RestartPreventExitStatus=2 for a program that cannot run).
//
//   service_supervisor [--restart-delay-ms N] [--max-starts N] [--window-ms N]
//                      [--stop-timeout-ms N] [--first-instance N]
//                      [--exit-with-parent] -- PROGRAM [ARGUMENTS...]
//
// Each start gets "--instance <n>" appended to its arguments, n counting up
// from --first-instance (default 1). Restarts wait --restart-delay-ms
// (default 100) after the end, and at most --max-starts (default 10) starts
// fall within any --window-ms (default 10000): a program that keeps failing
// is started at a bounded rate. A program that exits with 2 (bad arguments
// or scenario) or 127 (cannot be run) is not restarted: the supervisor exits
// with that code. On a stop signal the program gets SIGTERM, then SIGKILL
// after --stop-timeout-ms (default 3000). With --exit-with-parent the
// supervisor stops as on SIGTERM when its parent ends, and the program is
// killed whenever the supervisor ends, so nothing outlives a test that
// crashed. The supervisor is single-threaded; it waits for signals only.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/NumberScan.h"
#include "foundation/Win32Exception.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

const int kUsageExit = 2;
const int kCannotRunExit = 127;

struct Options {
    Milliseconds restartDelay{100};
    int maxStarts = 10;
    Milliseconds window{10000};
    Milliseconds stopTimeout{3000};
    int instance = 1;
    bool exitWithParent = false;
    std::vector<std::string> program;
};

void Say(const std::string& text) { std::cerr << "service_supervisor: " << text << std::endl; }

// A whole text of one to nine decimal digits whose value is at most `max`.
bool ParseNumber(const char* text, long max, long* value) {
    const std::string digits = text;
    return digits.size() <= 9 && ReadInteger(digits, kWholeDigits, *value) && *value <= max;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--") break;
        if (name == "--exit-with-parent") {
            options->exitWithParent = true;
            continue;
        }
        long value = 0;
        if (i + 1 >= argc || !ParseNumber(argv[i + 1], 100000000, &value)) return false;
        ++i;
        if (name == "--restart-delay-ms") {
            options->restartDelay = Milliseconds(value);
        } else if (name == "--max-starts" && value > 0) {
            options->maxStarts = static_cast<int>(value);
        } else if (name == "--window-ms") {
            options->window = Milliseconds(value);
        } else if (name == "--stop-timeout-ms") {
            options->stopTimeout = Milliseconds(value);
        } else if (name == "--first-instance") {
            options->instance = static_cast<int>(value);
        } else {
            return false;
        }
    }
    for (++i; i < argc; ++i) options->program.push_back(argv[i]);
    return !options->program.empty();
}

// Waits for one of the blocked `signals`.
int WaitForSignal(const sigset_t& signals) {
    for (;;) {
        const int signal = sigwaitinfo(&signals, nullptr);
        if (signal > 0) return signal;
    }
}

// Waits for one of the blocked `signals` until `deadline`; 0 when the time
// ran out.
int WaitForSignal(const sigset_t& signals, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() <= 0) return 0;
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        const int signal = sigtimedwait(&signals, nullptr, &wait);
        if (signal > 0) return signal;
        if (errno != EINTR) return 0;
    }
}

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("was killed by SIG") + sigabbrev_np(WTERMSIG(status));
    return "ended";
}

class Supervisor {
public:
    explicit Supervisor(Options options) : options_(std::move(options)) {
        sigemptyset(&signals_);
        for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals_, signal);
        sigprocmask(SIG_BLOCK, &signals_, &originalMask_);
    }

    int Run() {
        Clock::time_point nextStart = Clock::now();
        for (;;) {
            if (child_ < 0) {
                nextStart = std::max(nextStart, EarliestStartWithinRate());
                const int signal = WaitForSignal(signals_, nextStart);
                if (IsStopSignal(signal)) return 0;
                if (signal != 0) continue;  // a stray SIGCHLD
                Start();
                continue;
            }
            const int signal = WaitForSignal(signals_);
            if (IsStopSignal(signal)) {
                StopChild();
                return 0;
            }
            if (signal != SIGCHLD) continue;
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) != child_) continue;
            child_ = -1;
            Say("instance " + std::to_string(options_.instance - 1) + " " + Describe(status));
            if (WIFEXITED(status) &&
                (WEXITSTATUS(status) == kUsageExit || WEXITSTATUS(status) == kCannotRunExit)) {
                Say("not restarting a program that cannot run");
                return WEXITSTATUS(status);
            }
            nextStart = Clock::now() + options_.restartDelay;
        }
    }

private:
    static bool IsStopSignal(int signal) { return signal == SIGTERM || signal == SIGINT || signal == SIGHUP; }

    Clock::time_point EarliestStartWithinRate() {
        const Clock::time_point now = Clock::now();
        while (!starts_.empty() && now - starts_.front() >= options_.window) starts_.pop_front();
        if (static_cast<int>(starts_.size()) < options_.maxStarts) return now;
        return starts_.front() + options_.window;
    }

    void Start() {
        std::vector<std::string> arguments = options_.program;
        arguments.push_back("--instance");
        arguments.push_back(std::to_string(options_.instance));
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        const pid_t self = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            // The program must not outlive the supervisor.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != self) ::_exit(kCannotRunExit);
            sigprocmask(SIG_SETMASK, &originalMask_, nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(kCannotRunExit);
        }
        starts_.push_back(Clock::now());
        if (child < 0) {
            Say("cannot start the program: " + GetErrorDescription(errno));
            return;
        }
        child_ = child;
        Say("started instance " + std::to_string(options_.instance) + " (pid " + std::to_string(child) + ")");
        ++options_.instance;
    }

    void StopChild() {
        ::kill(child_, SIGTERM);
        const Clock::time_point deadline = Clock::now() + options_.stopTimeout;
        int status = 0;
        while (::waitpid(child_, &status, WNOHANG) == 0) {
            if (WaitForSignal(signals_, deadline) == 0) {
                ::kill(child_, SIGKILL);
                ::waitpid(child_, &status, 0);
                break;
            }
        }
        Say("stopped instance " + std::to_string(options_.instance - 1) + ", which " + Describe(status));
        child_ = -1;
    }

    Options options_;
    sigset_t signals_;
    sigset_t originalMask_;
    pid_t child_ = -1;
    std::deque<Clock::time_point> starts_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::cerr << "usage: service_supervisor [--restart-delay-ms N] [--max-starts N] [--window-ms N] "
                     "[--stop-timeout-ms N] [--first-instance N] [--exit-with-parent] -- PROGRAM [ARGUMENTS...]"
                  << std::endl;
        return kUsageExit;
    }
    // Descriptors that the starter leaked are not the program's business.
    ::close_range(3, ~0U, 0);
    const pid_t parent = ::getppid();
    const bool exitWithParent = options.exitWithParent;
    Supervisor supervisor(std::move(options));
    if (exitWithParent) {
        // Arrives as a stop signal, which the supervisor blocks and waits for.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) return 0;  // the parent is gone already
    }
    return supervisor.Run();
}
