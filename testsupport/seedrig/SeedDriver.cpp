// The test driver of the seed load: runs one seed worker with the timings
// given on its command line, as the wizard does, and reports what the GUI
// would see on its standard output. The rig places it in a test's disk
// folder, so that the worker finds its branding file beside it and takes
// that folder as its own.
//
//   seed_driver SHUTDOWN_MS RESTART_MS POLL_MS IDLE_MS CLIENT_TIMEOUT_S
//               RUNNING_BOUND_MS CANCEL_BOUND_MS START_BOUND_MS RETRY_PAUSE_MS
//               PROGRAMDATA
//
// Output lines: "started"; "progress <changed> <processed> <status>" per
// ProgressChanged, read as one snapshot; "finished <0|1>"; then, after a
// success, "session <id> <type> <state>" per session of the final list.
// Exit code 0 after a successful seed load, 1 after a failure, 2 for bad
// arguments. The log goes below PROGRAMDATA, at level Debug.

#include "OpenBackupApi/model/Session.h"
#include "foundation/Logger.h"
#include "foundation/NumberScan.h"
#include "wizard/SeedThread.h"
#include "seedload/SeedTimings.h"

#include <QCoreApplication>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// A whole text of decimal digits.
bool ParseCount(const char* text, long long* value) { return ReadInteger(text, kWholeDigits, *value); }

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    if (argc != 11) {
        std::cerr << "usage: seed_driver SHUTDOWN_MS RESTART_MS POLL_MS IDLE_MS CLIENT_TIMEOUT_S "
                     "RUNNING_BOUND_MS CANCEL_BOUND_MS START_BOUND_MS RETRY_PAUSE_MS PROGRAMDATA"
                  << std::endl;
        return 2;
    }
    long long values[9];
    for (int i = 0; i < 9; ++i) {
        if (!ParseCount(argv[i + 1], &values[i])) {
            std::cerr << "not a count: " << argv[i + 1] << std::endl;
            return 2;
        }
    }
    SeedTimings timings;
    timings.shutdownWait = std::chrono::milliseconds(values[0]);
    timings.restartWait = std::chrono::milliseconds(values[1]);
    timings.pollInterval = std::chrono::milliseconds(values[2]);
    timings.idleConfirmation = std::chrono::milliseconds(values[3]);
    timings.clientTimeoutSeconds = static_cast<int>(values[4]);
    timings.serviceRunningBound = std::chrono::milliseconds(values[5]);
    timings.cancelBound = std::chrono::milliseconds(values[6]);
    timings.backupStartBound = std::chrono::milliseconds(values[7]);
    timings.clientRetryPause = std::chrono::milliseconds(values[8]);
    ::setenv("PROGRAMDATA", argv[10], 1);

    GetLogger().SetName("SeedDriver");
    GetLogger().SetLevel(LogLevelDebug);

    QCoreApplication application(argc, argv);
    SeedThread worker(SeedThread::SeedLoad(timings));
    QObject::connect(&worker, &SeedThread::OperationStarted, &application,
                     [] { std::cout << "started" << std::endl; });
    QObject::connect(&worker, &SeedThread::ProgressChanged, &application, [&worker] {
        const SeedProgressSnapshot snapshot = worker.GetProgressSnapshot();
        std::cout << "progress " << snapshot.changedSize << " " << snapshot.processedSize << " "
                  << snapshot.progress.programStatus << std::endl;
    });
    QObject::connect(&worker, &SeedThread::OperationFinished, &application, [&](bool succeeded) {
        std::cout << "finished " << (succeeded ? 1 : 0) << std::endl;
        for (const auto& entry : worker.GetSessions()) {
            std::cout << "session " << entry.first << " " << entry.second->GetType() << " "
                      << entry.second->GetState() << std::endl;
        }
        application.exit(succeeded ? 0 : 1);
    });
    worker.start();
    const int code = application.exec();
    worker.wait();
    return code;
}
