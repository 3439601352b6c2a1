// The wizard's costs, side by side with a bare QWizard (not a test):
// - start to the first page shown: a process showing a SeedWizard against
//   one showing a QWizard with three empty pages (wizard_bare_start), from
//   the start of the process to the first page exposed, alternating, in one
//   run; and the same in-process, construction to exposure only;
// - the progress page while a backup runs: the GUI process's CPU share and
//   voluntary context switches (wakeups) per second at the worker's pace of
//   one update a second, for the determinate bar and the busy indicator;
// - memory over many updates.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   wizard_benchmark [rounds]
//   wizard_benchmark --show-seed-wizard   (the child of the start-up figure)

#include "../wizard/tests/gui/GuiTestSupport.h"
#include "FirstPageShown.h"
#include "wizard/SeedWizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QTest>
#include <QWizard>
#include <QWizardPage>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Make>
double TimeToFirstPage(Make make) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWizard> wizard = make();
    wizard->show();
    if (!QTest::qWaitForWindowExposed(wizard.get())) return -1;
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds from starting `program` to its "shown" line.
double ProcessTimeToFirstPage(const QString& program, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForReadyRead(20000)) return -1;
    const double elapsed = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(20000);
    return elapsed;
}

double CpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Shows the wizard on its progress page, which starts the worker; false
// when the window could not be shown.
bool ShowProgressPage(SeedWizard& wizard) {
    wizard.show();
    if (!QTest::qWaitForWindowExposed(&wizard)) return false;
    wizard.next();
    return true;
}

// The worker's procedure at the pace of a running backup: a pass of the
// given status, then a second in the port's interruptible wait, as the seed
// load's own loop waits between polls (no wait or timer of the benchmark's
// own), until the worker goes.
SeedThread::Procedure PassEverySecond(const char* status) {
    return [status](SeedWorkerPort& port) {
        BackupApi::BackupProgress progress;
        progress.programStatus = status;
        progress.currentPlugin = "FsBackupPlugin";
        for (std::int64_t second = 1;; ++second) {
            port.PublishPass(progress, 1000000000, 1000000 * second);
            if (!port.WaitFor(std::chrono::seconds(1))) return;
        }
    };
}

// Runs the progress page for `seconds` with one update a second of the
// given status; prints the CPU share and the wakeups per second.
void MeasurePolling(const char* status, int seconds) {
    SeedWizard wizard(nullptr, [status] { return PassEverySecond(status); });
    if (!ShowProgressPage(wizard)) return;
    // The figure is the steady state: the page has shown its first pass
    // (it shows "Preparing..." and the busy indicator before).
    {
        QEventLoop settle;
        QTimer::singleShot(1500, &settle, &QEventLoop::quit);
        settle.exec();
    }
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    loop.exec();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double elapsed = timer.nsecsElapsed() / 1e9;
    std::printf("progress page, %-8s %5.2f %% of a core, %6.1f wakeups/s\n", status,
                100.0 * (CpuSeconds(after) - CpuSeconds(before)) / elapsed,
                (after.ru_nvcsw - before.ru_nvcsw) / elapsed);
}

void MeasureMemory(int updates) {
    ScriptedProcedure procedure;
    SeedWizard wizard(nullptr, [procedure] { return SeedThread::Procedure(procedure); });
    if (!ShowProgressPage(wizard)) return;
    long start = 0;
    for (int i = 1; i <= updates; ++i) {
        BackupApi::BackupProgress progress;
        progress.programStatus = "Backup";
        progress.currentPlugin = "FsBackupPlugin";
        procedure.Post([progress, i](SeedWorkerPort& port) { port.PublishPass(progress, 1000000000, 1000LL * i); });
        if (i % 100 == 0) QTest::qWait(1);
        if (i == updates / 10) start = ResidentKiB();
    }
    QTest::qWait(200);
    std::printf("memory over %d updates: %ld KiB after the first tenth, %ld KiB at the end\n", updates, start,
                ResidentKiB());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--show-seed-wizard") {
        SeedWizard wizard(nullptr);
        return ShowAndReport(wizard);
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    {
        const QString self = QCoreApplication::applicationFilePath();
        const QString bareProgram = QStringLiteral(WIZARD_BARE_START);
        std::vector<double> bare;
        std::vector<double> seed;
        for (int round = 0; round < rounds; ++round) {
            bare.push_back(ProcessTimeToFirstPage(bareProgram, {}));
            seed.push_back(ProcessTimeToFirstPage(self, {QStringLiteral("--show-seed-wizard")}));
        }
        std::printf("process start to first page (median of %d): bare QWizard %.1f ms, SeedWizard %.1f ms, "
                    "ratio %.2f\n",
                    rounds, Median(bare), Median(seed), Median(seed) / Median(bare));
    }

    // One of each first, so that neither pays for loading the style alone.
    TimeToFirstPage([] { return std::make_unique<QWizard>(); });
    std::vector<double> bare;
    std::vector<double> seed;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(TimeToFirstPage([] {
            auto wizard = std::make_unique<QWizard>();
            for (int page = 0; page < 3; ++page) wizard->setPage(page, new QWizardPage(wizard.get()));
            return wizard;
        }));
        seed.push_back(TimeToFirstPage([] { return std::make_unique<SeedWizard>(nullptr); }));
    }
    std::printf("in-process construction to first page (median of %d): bare QWizard %.2f ms, SeedWizard %.2f ms, ratio %.2f\n", rounds,
                Median(bare), Median(seed), Median(seed) / Median(bare));

    MeasurePolling("Backup", 10);
    MeasurePolling("Scanning", 10);
    MeasureMemory(10000);
    return 0;
}
