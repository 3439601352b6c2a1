// The seed worker's polling against the service double, which answers at
// once (a measurement, not a test):
// 1. CPU: with the shipped poll interval (1 s), the CPU time of the worker
//    thread over ten passes of the backup loop, as a share of one core.
//    Budget: 1 %.
// 2. Memory: with the poll interval scaled down to 1 ms, 10,000 passes of
//    the backup loop (each one GetBackupProgress pair and one
//    EnumerateRecentSessions); the heap in use and the resident size after
//    1,000 passes and after 10,000. Budget: the heap grows by less than
//    64 KiB between the two.
// The logger is set up as the wizard sets it (Warning and above, to a file).
// Prints the figures; exits 1 when a budget is missed.

#include "foundation/BrandingConfig.h"
#include "foundation/Logger.h"
#include "testsupport/seedrig/SeedMachine.h"
#include "wizard/SeedThread.h"

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const int kCpuPassesSkipped = 3;
const int kCpuPassesMeasured = 10;
const double kCpuBudgetPercent = 1.0;
const int kMemoryPassesWarm = 1000;
const int kMemoryPasses = 10000;
const long kHeapGrowthBudget = 64 * 1024;

// A backup that keeps the service busy for `polls` progress replies, with
// one running backup session in every list of recent sessions.
std::string BusyScenario(int polls) {
    std::string text = "version: \"12.1.1.12243\"\nplugin: \"FsBackupPlugin\"\n";
    text.reserve(static_cast<std::size_t>(polls) * 120);
    for (int i = 0; i < polls; ++i) {
        text += "backup_progress { programStatus: \"Backup\" currentPlugin: \"FsBackupPlugin\" "
                "currentItemName: \"C:\\\\data\\\\file.bin\" currentItemPos: 100 currentItemSize: 200 }\n";
    }
    text += "recent_sessions { session { id: 4 sessionType: \"Backup\" sessionState: \"InProcess\" "
            "statistics { changed { size: 1000 } processed { size: 500 } } } }\n";
    return text;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

long HeapInUse() { return static_cast<long>(mallinfo2().uordblks); }

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One worker on its own machine; calls `onPass` on the worker thread after
// every pass of the backup loop with the pass number.
template <typename OnPass>
bool RunWorker(const SeedTimings& timings, int polls, std::atomic<clockid_t>* workerClock, OnPass onPass) {
    seedrig::MachineSetup setup;
    setup.configIni = seedrig::MakeClientConfig("bench", "pw");
    setup.scenario = BusyScenario(polls);
    seedrig::SeedMachine machine(setup);
    SetDefaultBrandingConfigPathForTesting(machine.DiskBrandingPath());
    ::setenv("PROGRAMDATA", machine.ProgramDataDir().c_str(), 1);

    SeedThread worker(SeedThread::SeedLoad(timings));
    std::atomic<int> passes{0};
    std::atomic<int> finished{-1};
    QObject::connect(
        &worker, &SeedThread::OperationStarted, &worker,
        [workerClock] {
            clockid_t clock;
            if (pthread_getcpuclockid(pthread_self(), &clock) == 0) *workerClock = clock;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &SeedThread::ProgressChanged, &worker, [&] { onPass(++passes); }, Qt::DirectConnection);
    QObject::connect(
        &worker, &SeedThread::OperationFinished, &worker, [&](bool ok) { finished = ok ? 1 : 0; },
        Qt::DirectConnection);
    worker.start();
    worker.wait();
    return finished == 1;
}

}  // namespace

int main() {
    GetLogger().SetLevel(LogLevelWarning);
    GetLogger().SetName("SeedPollingBenchmark");
    bool withinBudget = true;

    // 1. CPU at the shipped poll interval.
    {
        SeedTimings timings = seedrig::ScaledTimings();
        timings.pollInterval = std::chrono::milliseconds(1000);
        timings.idleConfirmation = std::chrono::milliseconds(1000);
        std::atomic<clockid_t> workerClock{0};
        double cpuStart = 0;
        double cpuEnd = 0;
        Clock::time_point wallStart;
        Clock::time_point wallEnd;
        const int polls = 2 * (kCpuPassesSkipped + kCpuPassesMeasured) + 6;
        const bool ok = RunWorker(timings, polls, &workerClock, [&](int pass) {
            if (pass == kCpuPassesSkipped) {
                cpuStart = Seconds(workerClock);
                wallStart = Clock::now();
            } else if (pass == kCpuPassesSkipped + kCpuPassesMeasured) {
                cpuEnd = Seconds(workerClock);
                wallEnd = Clock::now();
            }
        });
        const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
        const double percent = wall > 0 ? 100.0 * (cpuEnd - cpuStart) / wall : -1;
        std::printf("cpu: %d passes at 1000 ms: worker thread %.3f ms CPU in %.2f s = %.3f %% of a core (budget %.1f %%)%s\n",
                    kCpuPassesMeasured, 1000.0 * (cpuEnd - cpuStart), wall, percent, kCpuBudgetPercent,
                    ok ? "" : " [seed load failed]");
        withinBudget = withinBudget && ok && percent >= 0 && percent <= kCpuBudgetPercent;
    }

    // 2. Memory over 10,000 passes at a 1 ms poll interval.
    {
        SeedTimings timings = seedrig::ScaledTimings();
        timings.pollInterval = std::chrono::milliseconds(1);
        timings.idleConfirmation = std::chrono::milliseconds(1);
        std::atomic<clockid_t> workerClock{0};
        long heapWarm = 0;
        long heapEnd = 0;
        long rssWarm = 0;
        long rssEnd = 0;
        const auto start = Clock::now();
        const bool ok = RunWorker(timings, 2 * kMemoryPasses + 10, &workerClock, [&](int pass) {
            if (pass == kMemoryPassesWarm) {
                heapWarm = HeapInUse();
                rssWarm = ResidentKiB();
            } else if (pass == kMemoryPasses) {
                heapEnd = HeapInUse();
                rssEnd = ResidentKiB();
            }
        });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("memory: heap in use %ld B after %d passes, %ld B after %d (growth %ld B, budget %ld B); "
                    "resident %ld KiB -> %ld KiB; %.1f s%s\n",
                    heapWarm, kMemoryPassesWarm, heapEnd, kMemoryPasses, heapEnd - heapWarm, kHeapGrowthBudget,
                    rssWarm, rssEnd, seconds, ok ? "" : " [seed load failed]");
        withinBudget = withinBudget && ok && heapEnd > 0 && heapEnd - heapWarm < kHeapGrowthBudget;
    }
    return withinBudget ? 0 : 1;
}
