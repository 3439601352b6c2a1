// The wizard page by page, driven through its buttons and keys, with a
// worker whose procedure the test scripts.

#include "wizard/SeedWizard.h"

#include "GuiTestSupport.h"
#include "OpenBackupApi/BackupClientException.h"
#include "wizard/SessionErrorsDialog.h"
#include "wizard/SessionTable.h"
#include "foundation/Logger.h"
#include "testsupport/RecordingLogger.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QWizardPage>

#include <atomic>
#include <stdexcept>

namespace {

// Welcome text that the page-0 label must match word for word; WindowAndWelcomePage compares
// against it.
const char kWelcomeText[] =
    "Please make sure you have configured selection and exclusion filters. If you plan to use LocalSandevor "
    "please make sure it is also configured.\n\nIf you've configured everything required and are ready to "
    "proceed with the seed load please press \"Continue\".";

// Each test gets a shown wizard whose factory returns a copy of procedure_, so steps posted to
// procedure_ after Continue reach the running worker. proceduresMade_ counts factory calls, and
// updates_ counts progress signals seen on the GUI thread.
class SeedWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The wizard makes its worker from this procedure on page 1; the test
        // keeps a copy and posts the procedure's steps through it.
        wizard_ = std::make_unique<SeedWizard>(nullptr, [this] {
            // Counting the calls lets Continue check that the factory runs exactly once, when the
            // wizard enters page 1, and not at construction.
            ++proceduresMade_;
            return SeedThread::Procedure(procedure_);
        });
        wizard_->show();
        // Button visibility and mouse clicks in the tests need a mapped window, so SetUp waits
        // until the window is exposed and aborts if it never is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard_.get()));
    }

    QAbstractButton* Button(QWizard::WizardButton which) { return wizard_->button(which); }
    bool Shown(QWizard::WizardButton which) { return Button(which)->isVisible(); }
    bool Enabled(QWizard::WizardButton which) { return Button(which)->isEnabled(); }
    // Finds a child widget by object name anywhere under the wizard and returns null if there is
    // none, which WindowAndWelcomePage relies on.
    template <typename T>
    T* Child(const char* name) {
        return wizard_->findChild<T*>(QString::fromLatin1(name));
    }
    std::string LabelText(const char* name) { return Child<QLabel>(name)->text().toStdString(); }

    // Presses Continue on page 0. It then checks that the wizard is on the backup page, that it
    // made one procedure, and that it exposes its worker. It must run before Pass, FinishWith or
    // anything else that uses worker_.
    void Continue() {
        QTest::mouseClick(Button(QWizard::NextButton), Qt::LeftButton);
        ASSERT_EQ(wizard_->currentId(), SeedWizard::kBackupPage);
        ASSERT_EQ(proceduresMade_, 1);
        worker_ = wizard_->GetWorker();
        ASSERT_NE(worker_, nullptr);
        // Queued to the GUI thread after the wizard's own connection, so the
        // count rises once the wizard's slot has run.
        QObject::connect(worker_, &SeedThread::ProgressChanged, qApp, [this] { ++updates_; }, Qt::QueuedConnection);
    }

    // One pass of the backup loop; returns once the wizard has shown it.
    void Pass(const char* status, const char* plugin, std::int64_t changed, std::int64_t processed) {
        // Only the status and plugin go into the progress record; the byte counts travel as the
        // separate changed and processed arguments.
        BackupApi::BackupProgress progress;
        progress.programStatus = status;
        progress.currentPlugin = plugin;
        // The target is taken before posting so that an earlier update cannot satisfy the wait:
        // with updates_ at 4, it waits for exactly 5.
        const int expected = updates_ + 1;
        // The step captures progress, changed and processed by value because it runs on the worker
        // thread.
        procedure_.Post([=](SeedWorkerPort& port) { port.PublishPass(progress, changed, processed); });
        // Returns only after the wizard's slot for this pass has run, so the label checks that
        // follow see this pass's texts.
        ASSERT_TRUE(WaitFor([&] { return updates_ == expected; }));
    }

    // Hands the wizard sessions built from the specs, then ends the procedure with the given
    // outcome. The sessions step is posted first so the map is in place before the outcome is
    // reported.
    void FinishWith(bool succeeded, std::vector<SessionSpec> sessions = {}) {
        procedure_.Post([sessions](SeedWorkerPort& port) {
            SeedSessionMap map;
            // Sessions are keyed by spec id, so a repeated id replaces the earlier entry.
            for (const SessionSpec& spec : sessions) map[spec.id] = MakeSession(spec);
            port.SetSessions(std::move(map));
        });
        procedure_.Finish(succeeded);
        // Reaching the finish page shows that the wizard has handled the end of the worker.
        ASSERT_TRUE(WaitFor([&] { return wizard_->currentId() == SeedWizard::kFinishPage; }));
    }

    // Clicks the cell as a user would (the table's itemClicked signal).
    void ClickCell(int row, int column) {
        QTableWidget* table = Child<QTableWidget>("tableWidget");
        QTableWidgetItem* item = table->item(row, column);
        ASSERT_NE(item, nullptr);
        // Scrolling first makes the cell visible, so the click at the centre of its visual rect
        // lands on it and fires itemClicked as a real click would.
        table->scrollToItem(item);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
    }

    // Page 1 with a procedure that starts and then does `lastStep` (nullptr:
    // returns): the failure page, one Error line, and a wizard that still
    // runs and closes.
    void ExpectFailedSeedLoadAfter(ScriptedProcedure::Step lastStep, const std::string& errorLine) {
        // Captures log output for the duration of the call so the Error lines can be compared
        // exactly; any extra error line fails the check.
        testsupport::ScopedRecordingLogger log;
        Continue();
        procedure_.Post([](SeedWorkerPort& port) { port.NotifyStarted(); });
        // A null step is posted as it is. The procedure then returns after NotifyStarted without
        // reporting an outcome.
        procedure_.Post(std::move(lastStep));
        ASSERT_TRUE(WaitFor([&] { return wizard_->currentId() == SeedWizard::kFinishPage; }));
        EXPECT_EQ(wizard_->currentPage()->title().toStdString(), "Something Went Wrong");
        // Exactly one Error line, equal to errorLine.
        EXPECT_EQ(log.At(LogLevelError), std::vector<std::string>{errorLine});
        // The wizard survives the failure and still closes normally through Finish.
        EXPECT_TRUE(wizard_->isVisible());
        QTest::mouseClick(Button(QWizard::FinishButton), Qt::LeftButton);
        EXPECT_FALSE(wizard_->isVisible());
    }

    // Every worker the factory makes works from a copy of this procedure, so posting here drives
    // the worker that is running.
    ScriptedProcedure procedure_;
    int proceduresMade_ = 0;
    std::unique_ptr<SeedWizard> wizard_;
    // Taken from GetWorker in Continue; the test does not delete it, and it is not used after
    // wizard_ is reset.
    SeedThread* worker_ = nullptr;
    // Raised only by the queued connection made in Continue.
    int updates_ = 0;
};

// Checks the static form: window properties, the three pages and their texts, the named children
// the other tests look up, the ten session-table headers, and which buttons page 0 shows.
TEST_F(SeedWizardTest, WindowAndWelcomePage) {
    EXPECT_EQ(wizard_->objectName().toStdString(), "SeedWizard");
    EXPECT_EQ(wizard_->windowTitle().toStdString(), "Seed Load Wizard");
    EXPECT_EQ(wizard_->size(), QSize(643, 426));
    // Compared as a raw number so that every option flag is checked at once.
    EXPECT_EQ(static_cast<int>(wizard_->options()), 0x238);
    EXPECT_EQ(wizard_->windowFlags(), Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    // Page ids run 0, 1, 2; the loop below checks each page's object name, title and subtitle.
    EXPECT_EQ(wizard_->pageIds(), QList<int>({0, 1, 2}));
    EXPECT_EQ(wizard_->currentId(), SeedWizard::kWelcomePage);

    const struct {
        int id;
        const char* name;
        const char* title;
        const char* subtitle;
    } pages[] = {
        {0, "welcomePage", "Welcome to Seed Load Wizard",
         "This wizard will help you to perform seed load (initial offline backup)."},
        {1, "backupPage", "Seed Load in Progress", "We are making an offline backup of your data, please wait."},
        {2, "finishPage", "Congratulations!", "Seed load of your data has been finished successfully."},
    };
    for (const auto& page : pages) {
        QWizardPage* p = wizard_->page(page.id);
        EXPECT_EQ(p->objectName().toStdString(), page.name);
        EXPECT_EQ(p->title().toStdString(), page.title);
        EXPECT_EQ(p->subTitle().toStdString(), page.subtitle);
    }
    EXPECT_EQ(LabelText("label"), kWelcomeText);
    EXPECT_TRUE(Child<QLabel>("label")->wordWrap());
    // These labels exist from the start even though only later pages fill them.
    for (const char* name : {"statusLabel", "processedSizeLabel", "remainingTimeLabel", "finishTextLabel"}) {
        EXPECT_NE(Child<QLabel>(name), nullptr) << name;
    }
    EXPECT_NE(Child<QProgressBar>("progressBar"), nullptr);

    auto* table = Child<QTableWidget>("tableWidget");
    ASSERT_EQ(table->columnCount(), 10);
    const char* const headers[] = {"Start", "Duration", "Data source", "Status", "Selected Size", "Number of files",
                                   "Files processed", "Size of processed files", "Total size sent to backup",
                                   "Number of errors"};
    for (int column = 0; column < 10; ++column) {
        EXPECT_EQ(table->horizontalHeaderItem(column)->text().toStdString(), headers[column]);
    }
    EXPECT_TRUE(table->verticalHeader()->isHidden());

    EXPECT_TRUE(Shown(QWizard::CancelButton));
    EXPECT_TRUE(Enabled(QWizard::CancelButton));
    EXPECT_TRUE(Shown(QWizard::NextButton));
    EXPECT_TRUE(Enabled(QWizard::NextButton));
    // On page 0 the Next button carries the text Continue.
    EXPECT_EQ(Button(QWizard::NextButton)->text().toStdString(), "Continue");
    EXPECT_FALSE(Shown(QWizard::BackButton));
    EXPECT_FALSE(Shown(QWizard::FinishButton));
}

// Cancel on page 0 rejects the dialog before the factory has run, so no worker is ever made.
TEST_F(SeedWizardTest, CancelOnWelcomeClosesWithoutWorker) {
    QTest::mouseClick(Button(QWizard::CancelButton), Qt::LeftButton);
    EXPECT_FALSE(wizard_->isVisible());
    EXPECT_EQ(wizard_->result(), QDialog::Rejected);
    EXPECT_EQ(wizard_->GetWorker(), nullptr);
}

// From the moment page 1 starts the worker, every way of closing the window is refused until the
// procedure ends.
TEST_F(SeedWizardTest, WindowCannotCloseWhileWorkerRuns) {
    Continue();
    EXPECT_EQ(LabelText("statusLabel"), "Preparing...");
    EXPECT_EQ(Child<QProgressBar>("progressBar")->minimum(), 0);
    // With minimum and maximum both 0, the bar shows activity instead of a percentage; this holds
    // until a pass reports sizes.
    EXPECT_EQ(Child<QProgressBar>("progressBar")->maximum(), 0);
    EXPECT_TRUE(wizard_->IsWorkerRunning());

    // Locked from the start, before the worker reports anything.
    EXPECT_TRUE(Shown(QWizard::CancelButton));
    EXPECT_FALSE(Enabled(QWizard::CancelButton));
    EXPECT_TRUE(Shown(QWizard::NextButton));
    EXPECT_FALSE(Enabled(QWizard::NextButton));
    EXPECT_EQ(Button(QWizard::NextButton)->text().toStdString(), "Continue");
    EXPECT_FALSE(Shown(QWizard::BackButton));

    // Tries each way out in turn: Continue, Cancel, Escape, close() (which must return false),
    // reject() and accept(). None of them may leave the backup page or hide the window.
    QTest::mouseClick(Button(QWizard::NextButton), Qt::LeftButton);
    QTest::mouseClick(Button(QWizard::CancelButton), Qt::LeftButton);
    QTest::keyClick(wizard_.get(), Qt::Key_Escape);
    EXPECT_FALSE(wizard_->close());
    wizard_->reject();
    wizard_->accept();
    EXPECT_TRUE(wizard_->isVisible());
    EXPECT_EQ(wizard_->currentId(), SeedWizard::kBackupPage);

    procedure_.Post([](SeedWorkerPort& port) { port.NotifyStarted(); });
    // NotifyStarted alone must not unlock the buttons; the short wait gives the posted step time
    // to reach the GUI.
    QTest::qWait(50);
    EXPECT_FALSE(Enabled(QWizard::CancelButton));
    EXPECT_FALSE(Enabled(QWizard::NextButton));
    EXPECT_TRUE(wizard_->isVisible());

    // Once the procedure has ended the window moves on and may close.
    FinishWith(false);
    EXPECT_TRUE(Shown(QWizard::FinishButton));
    QTest::mouseClick(Button(QWizard::FinishButton), Qt::LeftButton);
    EXPECT_FALSE(wizard_->isVisible());
    // Finish accepts the dialog even after a failed seed load.
    EXPECT_EQ(wizard_->result(), QDialog::Accepted);
}

// Resetting the wizard must end the worker's thread before the worker object is deleted.
TEST_F(SeedWizardTest, DestroyingTheWizardWaitsForTheWorker) {
    Continue();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // A direct connection is used because finished is emitted on the worker's own thread. The flag
    // is shared and atomic, so the lambda can still write it and the test can read it safely.
    QObject::connect(worker_, &QThread::finished, worker_, [finished] { *finished = true; }, Qt::DirectConnection);
    // The guarded pointer becomes null once the worker object is deleted, which shows that the
    // wizard deletes it on destruction.
    QPointer<SeedThread> worker(worker_);
    wizard_.reset();
    EXPECT_TRUE(worker.isNull());
    EXPECT_TRUE(*finished) << "the thread ended before its object was destroyed";
}

TEST_F(SeedWizardTest, WorkerThatCannotBeMadeEndsAsAFailedSeedLoad) {
    // A default-constructed, empty factory is refused when the wizard is constructed.
    EXPECT_THROW(SeedWizard(nullptr, SeedWizard::ProcedureFactory()), std::invalid_argument);

    // The factory makes an empty procedure, which the worker refuses: the
    // page must not wait for a worker that never reports, nor move on to
    // the success texts.
    wizard_ = std::make_unique<SeedWizard>(nullptr, [] { return SeedThread::Procedure(); });
    wizard_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard_.get()));
    QTest::mouseClick(Button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return wizard_->currentId() == SeedWizard::kFinishPage; }));
    // No worker exists, because the empty procedure was refused.
    EXPECT_EQ(wizard_->GetWorker(), nullptr);
    EXPECT_EQ(wizard_->currentPage()->title().toStdString(), "Something Went Wrong");
    QTest::mouseClick(Button(QWizard::FinishButton), Qt::LeftButton);
    EXPECT_FALSE(wizard_->isVisible());
}

// A procedure that throws, or that returns without reporting its outcome,
// ends as a failed seed load: the reason is logged, page 1 moves on to the
// failure texts, and the program lives on.
TEST_F(SeedWizardTest, ProcedureThatThrowsEndsAsAFailedSeedLoad) {
    // The logged line is the fixed prefix followed by the exception's message.
    ExpectFailedSeedLoadAfter([](SeedWorkerPort&) { throw std::runtime_error("broken procedure"); },
                              "Failed to perform seed load: broken procedure");
}

TEST_F(SeedWizardTest, ProcedureThatEndsWithoutItsOutcomeEndsAsAFailedSeedLoad) {
    // The logged line carries the wizard's own message and code for a procedure that returned
    // without reporting an outcome.
    ExpectFailedSeedLoadAfter(nullptr,
                              "Failed to perform seed load: The seed load ended without reporting its outcome (101)");
}

// Checks the status text for each program status and plugin, the percent bar, and the
// remaining-time estimate that first appears on the 15th Backup or Restore update.
TEST_F(SeedWizardTest, ProgressPerStatusAndRemainingTimeFromTheFifteenthUpdate) {
    qint64 tick = 1700000000;
    // Each clock read returns the next second, so the number of reads sets the elapsed time: the
    // first update reads tick 0.
    wizard_->SetClockForTesting([&tick] { return QDateTime::fromSecsSinceEpoch(tick++); });
    Continue();
    auto* bar = Child<QProgressBar>("progressBar");

    // 512 of 1536 bytes is 33.3 percent, shown as 33; 1536 B is shown as 1.50 KB.
    Pass("Backup", "FsBackupPlugin", 1536, 512);
    EXPECT_EQ(LabelText("statusLabel"), "Backing up files and folders...");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 33);
    EXPECT_EQ(LabelText("processedSizeLabel"), "Processed size: 512 B of 1.50 KB");
    EXPECT_EQ(LabelText("remainingTimeLabel"), "");

    // Scanning makes the bar show activity (maximum 0) while the size label keeps the same
    // numbers; the plugin name chooses the status text.
    Pass("Scanning", "MySqlBackupPlugin", 1536, 512);
    EXPECT_EQ(LabelText("statusLabel"), "Scanning MySql databases...");
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(LabelText("processedSizeLabel"), "Processed size: 512 B of 1.50 KB");
    EXPECT_EQ(LabelText("remainingTimeLabel"), "");

    // Idle clears both the status text and the size text.
    Pass("Idle", "FsBackupPlugin", 1536, 512);
    EXPECT_EQ(LabelText("statusLabel"), "");
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(LabelText("processedSizeLabel"), "");

    Pass("backup", "FsBackupPlugin", 1536, 512);  // wrong case: an unknown status
    EXPECT_EQ(LabelText("statusLabel"), "");
    EXPECT_EQ(bar->maximum(), 0);

    // An unknown plugin still gets the Restore text; with 0 changed bytes the bar reads 100.
    Pass("Restore", "NoSuchPlugin", 0, 0);
    EXPECT_EQ(LabelText("statusLabel"), "Restoring ...");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 100) << "nothing changed counts as done";

    // Two samples so far; twelve more backup updates show no time yet.
    for (int i = 1; i <= 12; ++i) {
        // Backup updates 3 to 14, at ticks 5 to 16; with fewer than 15 samples the label stays
        // empty.
        Pass("Backup", "FsBackupPlugin", 1000000, 1000LL * i);
        EXPECT_EQ(LabelText("remainingTimeLabel"), "") << i;
    }
    // The 15th backup or restore update shows the first estimate, over the
    // window from the first sample (512 bytes at tick 0) to this one (tick
    // 17: every update reads the clock).
    Pass("Backup", "FsBackupPlugin", 10000000, 800000);
    // Rate (800000 - 512) / 17 is about 47029 B/s. The remaining 9200000 bytes take about 195.6 s,
    // cut to 195.
    const int seconds = static_cast<int>((10000000 - 800000) / ((800000 - 512) / 17.0));
    EXPECT_EQ(seconds, 195);
    // 195 s is shown in whole minutes as 3.
    EXPECT_EQ(LabelText("remainingTimeLabel"), "Time remaining: 3 minutes");
    // 800000 / 1024 = 781.25, shown as 781 KB; 10000000 / 1048576 is about 9.537, shown as 9.54
    // MB.
    EXPECT_EQ(LabelText("processedSizeLabel"), "Processed size: 781 KB of 9.54 MB");
    // 800000 * 100 / 10000000 = 8 percent.
    EXPECT_EQ(bar->value(), 8);
}

// After a successful finish the table lists the sessions in id order, and clicking a linked error
// count opens the errors dialog filled from the errors source.
TEST_F(SeedWizardTest, SuccessListsSessionsInIdOrderAndOpensTheirErrors) {
    Continue();
    procedure_.Post([](SeedWorkerPort& port) { port.NotifyStarted(); });
    std::vector<std::pair<int, std::int64_t>> calls;
    wizard_->SetSessionErrorsSourceForTesting([&calls](int sessionId, std::int64_t limit) {
        calls.emplace_back(sessionId, limit);
        auto errors = std::make_unique<Iterator<BackupApi::SessionError>>(true);
        for (int i = 0; i < 2; ++i) {
            auto* error = new BackupApi::SessionError();
            error->time = 1700000000 + i;
            error->path = i == 0 ? "D:/Daten/Übersicht.xlsx" : "/tmp/b";
            error->content = "Access denied";
            error->code = -2147024891;
            errors->AddNewItem(error);
        }
        return std::unique_ptr<SeedWizard::ErrorIterator>(std::move(errors));
    });

    // Only this session has a nonzero error count, so only its error cell is linked. The specs are
    // given out of id order (9, 2, 5) to check the sorting.
    SessionSpec withErrors;
    withErrors.id = 9;
    withErrors.pluginName = "MySqlBackupPlugin";
    withErrors.errorsCount = 3;
    withErrors.startTime = 1700000000;
    withErrors.finishTime = 1700000065;
    SessionSpec first;
    first.id = 2;
    SessionSpec middle;
    middle.id = 5;
    middle.pluginName = "VMWareBackupPlugin";
    FinishWith(true, {withErrors, first, middle});

    QWizardPage* page = wizard_->currentPage();
    EXPECT_EQ(page->title().toStdString(), "Congratulations!");
    EXPECT_EQ(page->subTitle().toStdString(), "Seed load of your data has been finished successfully.");
    EXPECT_EQ(LabelText("finishTextLabel"), "Please safely remove the disk and send it back.");
    EXPECT_TRUE(Shown(QWizard::FinishButton));
    EXPECT_FALSE(Shown(QWizard::CancelButton));
    EXPECT_FALSE(Shown(QWizard::NextButton));
    EXPECT_FALSE(Shown(QWizard::BackButton));

    auto* table = Child<QTableWidget>("tableWidget");
    EXPECT_TRUE(table->isVisible());
    ASSERT_EQ(table->rowCount(), 3);
    // Rows follow ids 2, 5, 9, so the MySql session with id 9 lands in row 2; plugin names appear
    // with BackupPlugin removed.
    EXPECT_EQ(table->item(0, kColumnDataSource)->text().toStdString(), "Fs");
    EXPECT_EQ(table->item(1, kColumnDataSource)->text().toStdString(), "VMWare");
    EXPECT_EQ(table->item(2, kColumnDataSource)->text().toStdString(), "MySql");
    // 1700000065 - 1700000000 = 65 s, shown as 1 m 5 s.
    EXPECT_EQ(table->item(2, kColumnDuration)->text().toStdString(), "1 m 5 s");
    EXPECT_TRUE(table->item(2, kColumnErrors)->font().underline());

    // Cells that are not linked error counts do nothing.
    ClickCell(0, kColumnErrors);
    ClickCell(2, kColumnStatus);
    QTest::qWait(50);
    // The source was never called.
    EXPECT_TRUE(calls.empty());

    std::vector<std::string> rows;
    // The handler is armed before the click so that it is in place when the dialog opens.
    auto handled = HandleNextModal([&rows](QWidget* modal) {
        auto* dialog = qobject_cast<SessionErrorsDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* errors = dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        for (int row = 0; row < errors->rowCount(); ++row) {
            // Columns 1 and 3 of the dialog are Path and Code, as the dialog's headers in
            // SessionErrorsDialogTest show.
            rows.push_back(errors->item(row, 1)->text().toStdString() + "|" + errors->item(row, 3)->text().toStdString());
        }
        dialog->accept();
    });
    ClickCell(2, kColumnErrors);
    ASSERT_TRUE(WaitFor([&] { return *handled; }));
    ASSERT_EQ(calls.size(), 1u);
    // The source receives the session id 9 and, as the limit, the session's error count of 3.
    EXPECT_EQ(calls[0], std::make_pair(9, std::int64_t{3}));
    EXPECT_EQ(rows, (std::vector<std::string>{"D:/Daten/Übersicht.xlsx|-2147024891", "/tmp/b|-2147024891"}));
    // Closing the dialog leaves the wizard on the finish page.
    EXPECT_EQ(wizard_->currentId(), SeedWizard::kFinishPage);
}

// A successful outcome with any session whose state is not Completed gives the Finished texts
// instead of Congratulations.
TEST_F(SeedWizardTest, SessionNotCompletedGivesFinishedTexts) {
    Continue();
    SessionSpec completed;
    completed.id = 1;
    SessionSpec running;
    running.id = 2;
    running.state = "InProcess";
    FinishWith(true, {completed, running});
    QWizardPage* page = wizard_->currentPage();
    EXPECT_EQ(page->title().toStdString(), "Finished!");
    EXPECT_EQ(page->subTitle().toStdString(), "Seed load of your data has been finished.");
    EXPECT_EQ(LabelText("finishTextLabel"),
              "Errors have been encountered during processing some files. We recommend you to check these errors "
              "and relaunch the Tamberlo if those files are important. Otherwise please safely remove the disk and "
              "send it back.");
}

// A failed outcome shows the failure texts and hides the session table.
TEST_F(SeedWizardTest, FailureHidesTheTable) {
    Continue();
    FinishWith(false);
    QWizardPage* page = wizard_->currentPage();
    EXPECT_EQ(page->title().toStdString(), "Something Went Wrong");
    EXPECT_EQ(page->subTitle().toStdString(), "Seed load of your data has failed.");
    EXPECT_EQ(LabelText("finishTextLabel"),
              "Due to technical problems backup has failed, please restart the Tamberlo located on the disk.\n\n"
              "If error reappears please contact your service provider.");
    EXPECT_FALSE(Child<QTableWidget>("tableWidget")->isVisible());
    EXPECT_TRUE(Shown(QWizard::FinishButton));
}

// A failing session-errors call shows a warning box of the form message (code), and the wizard
// stays open.
TEST_F(SeedWizardTest, FailedSessionErrorsCallShowsAWarning) {
    Continue();
    SessionSpec spec;
    spec.id = 4;
    spec.errorsCount = 2;
    FinishWith(true, {spec});

    // Each use arms a handler for the next modal window, clicks row 0's linked error cell, and
    // compares the warning text.
    const auto expectWarning = [this](const std::string& text) {
        std::string shown;
        auto handled = HandleNextModal([&shown](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            shown = box->text().toStdString();
            box->accept();
        });
        ClickCell(0, kColumnErrors);
        ASSERT_TRUE(WaitFor([&] { return *handled; }));
        EXPECT_EQ(shown, text);
        EXPECT_TRUE(wizard_->isVisible());
    };

    // The scripted worker never connected: the worker's own call refuses.
    expectWarning("Unable to get session errors: Not connected to the backup service (101)");

    // A source that throws gives its exception's message and code in the same format.
    wizard_->SetSessionErrorsSourceForTesting([](int, std::int64_t) -> std::unique_ptr<SeedWizard::ErrorIterator> {
        throw BackupApi::BackupClientException("Backup service is not available", 400);
    });
    expectWarning("Unable to get session errors: Backup service is not available (400)");
}

}  // namespace
