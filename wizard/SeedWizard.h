#pragma once
// The one window of the seed-load program: a three-page wizard. Page 0
// welcomes the user and asks for confirmation, page 1 shows the progress of
// the seed load while the worker (SeedThread) runs the procedure, and page 2
// reports the outcome with a table of the backup sessions, whose error
// counts open the session errors dialog.
//
// Ownership: the wizard owns its pages (and they their widgets) and the
// worker, which it creates (with a procedure of its factory) and starts when
// page 1 is entered. The window cannot be closed while the worker runs
// (Cancel and Continue are disabled as soon as it starts, and every close
// request is refused until it has finished); destroying the wizard
// destroys the worker, whose destructor ends the procedure at its next wait
// and waits for the thread, so a running thread is never destroyed.
//
// Threads: GUI thread only. The worker's three signals arrive queued; the
// slots read the worker's data at the time they run. No slot lets an
// exception out.

#include "OpenBackupApi/model/Iterator.h"
#include "wizard/ProgressDisplay.h"
#include "wizard/SeedThread.h"

#include <QDateTime>
#include <QList>
#include <QWizard>

#include <cstdint>
#include <functional>
#include <memory>

namespace BackupApi {
struct SessionError;
}  // namespace BackupApi

class BackupPage;
class FinishPage;
class QTableWidgetItem;
class WelcomePage;

class SeedWizard : public QWizard {
    Q_OBJECT

public:
    enum PageId { kWelcomePage = 0, kBackupPage = 1, kFinishPage = 2 };

    // Makes the procedure that the worker of page 1 runs (called once per
    // worker, on the GUI thread).
    using ProcedureFactory = std::function<SeedThread::Procedure()>;
    using ErrorIterator = IteratorInterface<BackupApi::SessionError>;
    using SessionErrorsSource = std::function<std::unique_ptr<ErrorIterator>(int sessionId, std::int64_t limit)>;
    using Clock = std::function<QDateTime()>;

    // The programs' factory: the real seed load with the default timings
    // (SeedThread::SeedLoad()).
    static ProcedureFactory SeedLoadProcedures();

    // `procedures` makes the worker's procedure; the program keeps the
    // default, tests hand in scripted procedures. An empty factory is
    // refused with std::invalid_argument. A factory that fails (or makes an
    // empty procedure) when page 1 is entered is logged and shown as a
    // failed seed load.
    explicit SeedWizard(QWidget* parent = nullptr, ProcedureFactory procedures = SeedLoadProcedures());
    SeedWizard(const SeedWizard&) = delete;
    SeedWizard& operator=(const SeedWizard&) = delete;
    // Destroys the worker, which ends and waits for its thread if it still
    // runs.
    ~SeedWizard() override;

    // Called by the toolkit before a page is shown: sets the page's buttons;
    // entering page 1 starts the worker.
    void initializePage(int id) override;
    // The Next button reads "Continue".
    void SetNextButtonText();

    // Whether the worker's thread is running the procedure.
    bool IsWorkerRunning() const;
    // Whether the window may close now: no worker runs, or it has reported
    // its end (its thread is then waited for, which takes a moment).
    bool CanClose();
    SeedThread* GetWorker() const { return worker_.get(); }

    // Every way of ending the dialog (Finish, Cancel, Escape) comes here;
    // refused while the worker runs.
    void done(int result) override;

    // Test seams: where the session-errors call goes (instead of the
    // worker's client) and the clock of the remaining-time samples.
    void SetSessionErrorsSourceForTesting(SessionErrorsSource source);
    void SetClockForTesting(Clock clock);

public slots:
    void OperationStarted();
    void OperationFinished(bool succeeded);
    void ProgressChanged();
    void TableItemClicked(QTableWidgetItem* item);

protected:
    // Refused while the worker runs (the system menu, the window manager).
    void closeEvent(QCloseEvent* event) override;

private:
    void StartWorker();
    // Ends page 1 as a failed seed load when no worker runs to report it.
    void FinishWithoutWorker();
    void ShowOutcome(bool succeeded);
    std::unique_ptr<ErrorIterator> FetchSessionErrors(int sessionId, std::int64_t limit);
    void ShowSessionErrorsFailure(const QString& text, int code);

    const ProcedureFactory procedures_;
    WelcomePage* welcomePage_;
    BackupPage* backupPage_;
    FinishPage* finishPage_;
    std::unique_ptr<SeedThread> worker_;
    // OperationFinished has arrived from the current worker.
    bool workerFinished_ = false;
    QList<ProgressSample> samples_;

    SessionErrorsSource sessionErrorsSource_;
    Clock clock_;
};
