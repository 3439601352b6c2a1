// The seed worker in the test's own process, running the real procedure
// handed a test environment, against the double on a thread of the test:
// what the GUI thread reads while the procedure runs, and the end of a
// worker that is destroyed mid-run.

#include "wizard/SeedThread.h"

#include "OpenBackupApi/model/Session.h"
#include "foundation/Exception.h"
#include "testsupport/ExpectThrows.h"
#include "seedload/SeedProcedure.h"
#include "testsupport/seedrig/ScriptedMachine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Large sizes, so that a torn 64-bit value could not pass for a whole one.
const std::int64_t kUnit = std::int64_t(1) << 33;

TEST(SeedThreadTest, NewWorkerHasNothingToShow) {
    SeedThread worker(SeedThread::SeedLoad());
    const BackupApi::BackupProgress progress = worker.GetProgress();
    EXPECT_TRUE(progress.programStatus.empty());
    EXPECT_TRUE(progress.currentItemName.empty());
    EXPECT_EQ(progress.queueSize, 0);
    EXPECT_EQ(worker.GetChangedSize(), 0);
    EXPECT_EQ(worker.GetProcessedSize(), 0);
    EXPECT_TRUE(worker.GetSessions().empty());
    testsupport::ExpectThrows([&] { worker.EnumerateSessionErrors(1, 0); }, 101,
                              "Not connected to the backup service");
}

TEST(SeedThreadTest, AnEmptyProcedureIsRefused) {
    EXPECT_THROW(SeedThread worker{SeedThread::Procedure()}, std::invalid_argument);
}

// A backup of many passes: progress reply i names "item-i" at position i and
// size 2i; every list of recent sessions holds one running backup of
// changed k * kUnit and processed 2k * kUnit.
std::string ManyPassesScenario(int passes) {
    std::string text = "version: \"12.1.1.12243\"\nplugin: \"FsBackupPlugin\"\n";
    for (int i = 1; i <= 3 * passes; ++i) {
        text += "backup_progress { programStatus: \"Backup\" currentItemName: \"item-" + std::to_string(i) +
                "\" currentItemPos: " + std::to_string(i) + " currentItemSize: " + std::to_string(2 * i) + " }\n";
    }
    for (int k = 1; k <= passes; ++k) {
        text += "recent_sessions { session { id: 4 sessionType: \"Backup\" sessionState: \"InProcess\" "
                "statistics { changed { size: " + std::to_string(k * kUnit) + " } processed { size: " +
                std::to_string(2 * k * kUnit) + " } } } }\n";
    }
    text += "final_sessions { session { id: 4 sessionType: \"Backup\" sessionState: \"Completed\" "
            "pluginName: \"FsBackupPlugin\" } "
            "session { id: 2 sessionType: \"Restore\" sessionState: \"Completed\" } }\n";
    return text;
}

// A record is whole when its three fields come from one reply.
bool IsWhole(const BackupApi::BackupProgress& progress) {
    if (progress.currentItemName.empty()) return progress.currentItemPos == 0 && progress.currentItemSize == 0;
    return progress.currentItemName == "item-" + std::to_string(progress.currentItemPos) &&
           progress.currentItemSize == 2 * progress.currentItemPos;
}

// A machine with that backup.
std::unique_ptr<seedrig::ScriptedMachine> StartMachine(int passes) {
    seedrig::MachineSetup setup;
    setup.configIni = seedrig::MakeClientConfig("bob", "pw");
    setup.scenario = ManyPassesScenario(passes);
    return std::make_unique<seedrig::ScriptedMachine>(setup);
}

// The procedure with the machine's environment, as the worker runs it.
SeedThread::Procedure ProcedureOn(seedrig::ScriptedMachine& machine, const SeedTimings& timings) {
    return [&machine, timings](SeedWorkerPort& port) {
        SeedProcedure procedure(port, machine.Environment(), timings);
        procedure.Run();
    };
}

TEST(SeedThreadTest, GuiThreadReadsWholeSnapshotsWhileTheProcedureRuns) {
    std::unique_ptr<seedrig::ScriptedMachine> machine = StartMachine(40);

    SeedThread worker(ProcedureOn(*machine, seedrig::ScaledTimings()));
    std::atomic<int> passes{0};
    std::atomic<std::int64_t> lastChanged{-1};
    std::atomic<int> finished{-1};
    std::atomic<bool> sumsZeroAtStart{false};
    QObject::connect(
        &worker, &SeedThread::OperationStarted, &worker,
        [&] { sumsZeroAtStart = worker.GetChangedSize() == 0 && worker.GetProcessedSize() == 0; },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &SeedThread::ProgressChanged, &worker,
        [&] {
            ++passes;
            lastChanged = worker.GetChangedSize();
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &SeedThread::OperationFinished, &worker, [&](bool succeeded) { finished = succeeded ? 1 : 0; },
        Qt::DirectConnection);

    worker.start();
    long reads = 0;
    std::set<std::int64_t> sumsSeen;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (finished == -1 && Clock::now() < end) {
        const SeedProgressSnapshot snapshot = worker.GetProgressSnapshot();
        ASSERT_EQ(snapshot.processedSize, 2 * snapshot.changedSize);
        ASSERT_EQ(snapshot.changedSize % kUnit, 0);
        ASSERT_TRUE(IsWhole(snapshot.progress)) << snapshot.progress.currentItemName;
        ASSERT_TRUE(IsWhole(worker.GetProgress()));
        const std::int64_t changed = worker.GetChangedSize();
        const std::int64_t processed = worker.GetProcessedSize();
        ASSERT_EQ(changed % kUnit, 0);
        ASSERT_EQ(processed % (2 * kUnit), 0);
        sumsSeen.insert(snapshot.changedSize);
        ++reads;
    }
    worker.wait();

    ASSERT_EQ(finished, 1);
    EXPECT_TRUE(sumsZeroAtStart);
    EXPECT_GT(passes, 20);
    EXPECT_GT(reads, 1000);
    EXPECT_GT(sumsSeen.size(), 10u);  // the reads saw the sums grow pass by pass
    // After the run the sums are those of the last completed pass.
    EXPECT_EQ(worker.GetChangedSize(), lastChanged.load());
    EXPECT_EQ(worker.GetProcessedSize(), 2 * lastChanged.load());
    EXPECT_EQ(worker.GetProgress().programStatus, "Idle");
    ASSERT_EQ(worker.GetSessions().size(), 2);
    EXPECT_EQ(worker.GetSessions().begin()->first, 2);
    EXPECT_STREQ(worker.GetSessions().at(4)->GetState(), "Completed");

    // The client stays for the session-errors dialog.
    std::unique_ptr<IteratorInterface<BackupApi::SessionError>> errors(worker.EnumerateSessionErrors(4, 10));
    ASSERT_TRUE(errors);
    EXPECT_FALSE(errors->Next());
}

TEST(SeedThreadTest, DestroyingARunningWorkerEndsItsProcedureFirst) {
    std::unique_ptr<seedrig::ScriptedMachine> machine = StartMachine(1);

    SeedTimings timings = seedrig::ScaledTimings();
    timings.restartWait = std::chrono::minutes(10);
    auto worker = std::make_unique<SeedThread>(ProcedureOn(*machine, timings));
    std::atomic<int> finished{-1};
    QObject::connect(
        worker.get(), &SeedThread::OperationFinished, worker.get(),
        [&](bool succeeded) { finished = succeeded ? 1 : 0; }, Qt::DirectConnection);
    worker->start();
    // The procedure is in its long wait once the service has been shut down.
    ASSERT_TRUE(machine->Service()->WaitForLine(
        [](const servicedouble::JournalLine& line) { return line.name == "Shutdown"; }, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto start = Clock::now();
    worker.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(finished, 0);
    // It never connected again.
    for (const servicedouble::JournalLine& line : machine->Service()->ReadJournal()) {
        if (line.IsCall()) {
            EXPECT_EQ(line.instance, 1) << line.name;
        }
    }
}

}  // namespace
