// The backup-service double: a stand-in for the installed client's backup
// service that tests and the demo run against. It serves the service
// contract on 127.0.0.1 as its scenario says, journals every call, and ends
// after answering Shutdown (or as the scenario says). Its supervisor starts
// it again, with the next instance number, whenever it ends.
//
//   <program> --port N --scenario FILE --journal FILE [--client-dir DIR] [--instance N]
//
// Exit codes: 0 after Shutdown or a stop signal (SIGTERM, SIGINT, SIGHUP);
// 2 for bad arguments, an unreadable or invalid scenario or journal (the
// supervisor does not restart it then); 3 when it cannot listen on the port;
// 70 when a staged fault ends it.

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "foundation/NumberScan.h"
#include "testsupport/double/DoubleServer.h"
#include "testsupport/double/Journal.h"
#include "testsupport/double/ScenarioFile.h"

namespace {

const int kUsageExit = 2;
const int kListenExit = 3;
const char kAddress[] = "127.0.0.1";
// How often the main thread looks for a due exit.
const long kPollNanoseconds = 20 * 1000 * 1000;

struct Arguments {
    std::string port;
    std::string scenario;
    std::string journal;
    std::string clientDir;
    int instance = 1;
};

// A whole text of one to nine decimal digits; its value in `value`.
bool ReadCount(const std::string& text, int* value) {
    return text.size() <= 9 && ReadInteger(text, kWholeDigits, *value);
}

bool ParseArguments(int argc, char** argv, Arguments* arguments, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            *error = name + " lacks its value";
            return false;
        }
        const std::string value = argv[++i];
        bool known = true;
        if (name == "--port") {
            arguments->port = value;
        } else if (name == "--scenario") {
            arguments->scenario = value;
        } else if (name == "--journal") {
            arguments->journal = value;
        } else if (name == "--client-dir") {
            arguments->clientDir = value;
        } else if (name == "--instance") {
            known = ReadCount(value, &arguments->instance);
        } else {
            known = false;
        }
        if (!known) {
            *error = "unknown argument or bad value: " + name + " " + value;
            return false;
        }
    }
    int port = 0;
    if (!ReadCount(arguments->port, &port) || arguments->scenario.empty() || arguments->journal.empty()) {
        *error = "--port (digits), --scenario and --journal are required";
        return false;
    }
    return true;
}

int Fail(int code, const std::string& text) {
    std::cerr << "service double: " << text << std::endl;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    // Stop signals are taken by the main thread alone: block them before
    // any thread starts, so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Arguments arguments;
    std::string error;
    if (!ParseArguments(argc, argv, &arguments, &error)) {
        return Fail(kUsageExit, error +
                                    "\nusage: --port N --scenario FILE --journal FILE [--client-dir DIR] "
                                    "[--instance N]");
    }
    ServiceDouble::Scenario scenario;
    if (!servicedouble::LoadScenario(arguments.scenario, &scenario, &error)) return Fail(kUsageExit, error);

    std::unique_ptr<servicedouble::Journal> journal;
    try {
        journal = std::make_unique<servicedouble::Journal>(arguments.journal);
    } catch (const std::exception& e) {
        return Fail(kUsageExit, e.what());
    }
    std::unique_ptr<servicedouble::DoubleServer> server;
    try {
        server = std::make_unique<servicedouble::DoubleServer>(std::move(scenario), arguments.instance, *journal,
                                                               arguments.port, arguments.clientDir);
    } catch (const std::exception& e) {
        return Fail(kListenExit, "cannot listen on " + std::string(kAddress) + ":" + arguments.port + ": " +
                                     e.what());
    }

    std::string reason;
    for (;;) {
        const timespec wait{0, kPollNanoseconds};
        const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal > 0) {
            reason = std::string("signal ") + sigabbrev_np(signal);
            break;
        }
        if (server->IsExitDue()) {
            reason = "shutdown";
            break;
        }
    }
    server->Stop(reason);
    return 0;
}
