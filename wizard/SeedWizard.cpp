#include "wizard/SeedWizard.h"

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/NameTables.h"
#include "OpenBackupApi/model/Session.h"
#include "OpenBackupApi/model/SessionError.h"
#include "foundation/CaseAndTrim.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "wizard/BackupPage.h"
#include "wizard/FinishPage.h"
#include "wizard/SeedThread.h"
#include "wizard/SessionErrorsDialog.h"
#include "wizard/WelcomePage.h"
#include "wizard/WizardText.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace {

// What the table shows of one session of the worker's final list.
SessionRow RowOf(BackupApi::SessionInterface& session) {
    SessionRow row;
    row.id = session.GetId();
    const char* state = session.GetState();
    row.state = state != nullptr ? state : "";
    const char* pluginName = session.GetPluginName();
    row.pluginName = pluginName != nullptr ? pluginName : "";
    row.statistics = session.GetStatistics();
    return row;
}

// A failure inside a slot goes to the log (type name and text only) and no
// further.
void LogSlotFailure(const char* slot, const std::exception& error) {
    MakeLogRecord(LogLevelError) << "SeedWizard::" << slot << " failed: " << typeid(error).name() << ": "
                                 << SingleLine(error.what());
}

void LogSlotFailure(const char* slot) {
    MakeLogRecord(LogLevelError) << "SeedWizard::" << slot << " failed with an unknown exception";
}

// Runs `body` so that no exception leaves the slot: a failure is logged
// (LogSlotFailure) and goes no further.
template <class Body>
void RunGuarded(const char* slot, Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        LogSlotFailure(slot, error);
    } catch (...) {
        LogSlotFailure(slot);
    }
}

}  // namespace

SeedWizard::ProcedureFactory SeedWizard::SeedLoadProcedures() {
    return [] { return SeedThread::SeedLoad(); };
}

SeedWizard::SeedWizard(QWidget* parent, ProcedureFactory procedures)
    : QWizard(parent),
      procedures_(std::move(procedures)),
      welcomePage_(new WelcomePage(this)),
      backupPage_(new BackupPage(this)),
      finishPage_(new FinishPage(this)),
      clock_([] { return QDateTime::currentDateTime(); }) {
    if (!procedures_) throw std::invalid_argument("SeedWizard needs a factory of procedures");
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SeedWizard"));
    resize(643, 426);
    // The per-page button layouts decide which buttons show.
    setOptions(QWizard::NoDefaultButton | QWizard::NoBackButtonOnStartPage | QWizard::NoBackButtonOnLastPage |
               QWizard::NoCancelButton);
    setPage(kWelcomePage, welcomePage_);
    setPage(kBackupPage, backupPage_);
    setPage(kFinishPage, finishPage_);
    setWindowTitle(WizardText("Seed Load Wizard"));
    // A title bar, a system menu and a minimize button; no maximize or close
    // button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
}

SeedWizard::~SeedWizard() {
    if (worker_) {
        // Nothing the worker still sends may reach a wizard being destroyed.
        worker_->disconnect(this);
        // The worker's destructor ends the procedure at its next wait and
        // waits for the thread.
        worker_.reset();
    }
}

void SeedWizard::initializePage(int id) {
    RunGuarded("initializePage", [&] {
        switch (id) {
        case kWelcomePage:
            setButtonLayout({QWizard::Stretch, QWizard::CancelButton, QWizard::NextButton});
            SetNextButtonText();
            break;
        case kBackupPage:
            backupPage_->ShowPreparing();
            setButtonLayout({QWizard::Stretch, QWizard::CancelButton, QWizard::NextButton});
            SetNextButtonText();
            StartWorker();
            break;
        case kFinishPage:
            setButtonLayout({QWizard::Stretch, QWizard::FinishButton});
            connect(finishPage_->GetTable(), &QTableWidget::itemClicked, this, &SeedWizard::TableItemClicked,
                    Qt::UniqueConnection);
            break;
        default:
            break;
        }
    });
}

void SeedWizard::SetNextButtonText() { setButtonText(QWizard::NextButton, QStringLiteral("Continue")); }

bool SeedWizard::IsWorkerRunning() const { return worker_ && worker_->isRunning(); }

bool SeedWizard::CanClose() {
    if (!IsWorkerRunning()) return true;
    if (!workerFinished_) return false;
    // The procedure has ended; its thread is only returning from run().
    worker_->wait();
    return true;
}

void SeedWizard::StartWorker() {
    // One worker at a time: a running one is never replaced (and never
    // destroyed).
    if (IsWorkerRunning()) return;
    workerFinished_ = false;
    // From here on the user can neither move on nor cancel: Continue waits
    // for the page to complete, Cancel is off.
    backupPage_->SetWaitingForWorker(true);
    if (QAbstractButton* cancel = button(QWizard::CancelButton)) cancel->setEnabled(false);
    // A worker that cannot be made (the factory failed, or made an empty
    // procedure) leaves none behind.
    worker_.reset();
    try {
        worker_ = std::make_unique<SeedThread>(procedures_());
    } catch (const std::exception& error) {
        LogSlotFailure("StartWorker", error);
        FinishWithoutWorker();
        return;
    } catch (...) {
        LogSlotFailure("StartWorker");
        FinishWithoutWorker();
        return;
    }
    connect(worker_.get(), &SeedThread::OperationStarted, this, &SeedWizard::OperationStarted, Qt::QueuedConnection);
    connect(worker_.get(), &SeedThread::OperationFinished, this, &SeedWizard::OperationFinished,
            Qt::QueuedConnection);
    connect(worker_.get(), &SeedThread::ProgressChanged, this, &SeedWizard::ProgressChanged, Qt::QueuedConnection);
    worker_->start(QThread::InheritPriority);
    if (!worker_->isRunning() && !worker_->isFinished()) {
        // The thread could not be created.
        MakeLogRecord(LogLevelError) << "Unable to start the seed-load worker thread";
        FinishWithoutWorker();
    }
}

void SeedWizard::FinishWithoutWorker() {
    // No signal will ever come. Reported as a failed procedure, once the
    // page has been entered.
    QMetaObject::invokeMethod(this, [this] { OperationFinished(false); }, Qt::QueuedConnection);
}

void SeedWizard::OperationStarted() {
    if (QAbstractButton* cancel = button(QWizard::CancelButton)) cancel->setEnabled(false);
    if (QAbstractButton* next = button(QWizard::NextButton)) next->setEnabled(false);
}

void SeedWizard::ProgressChanged() {
    if (!worker_) return;
    RunGuarded("ProgressChanged", [&] {
        const SeedProgressSnapshot snapshot = worker_->GetProgressSnapshot();
        const int plugin = BackupApi::PluginIdFromName(snapshot.progress.currentPlugin);
        const int status = BackupApi::ProgramStatusFromName(snapshot.progress.programStatus);
        backupPage_->ShowProgress(
            MakeProgressView(status, plugin, snapshot.changedSize, snapshot.processedSize, clock_(), samples_));
    });
}

void SeedWizard::OperationFinished(bool succeeded) {
    workerFinished_ = true;
    RunGuarded("OperationFinished", [&] { ShowOutcome(succeeded); });
    // The wizard moves on to the outcome whatever happened above.
    RunGuarded("OperationFinished", [&] {
        backupPage_->SetWaitingForWorker(false);
        if (currentId() == kBackupPage) next();
    });
}

void SeedWizard::ShowOutcome(bool succeeded) {
    if (!succeeded) {
        finishPage_->ShowFailed();
        return;
    }
    QList<SessionRow> rows;
    if (worker_) {
        // The map is ordered by ascending session id.
        for (const auto& entry : worker_->GetSessions()) {
            if (entry.second) rows.append(RowOf(*entry.second));
        }
    }
    finishPage_->ShowSucceeded(rows);
}

void SeedWizard::TableItemClicked(QTableWidgetItem* item) {
    std::unique_ptr<ErrorIterator> errors;
    try {
        // Only linked error-count cells react.
        if (item == nullptr) return;
        const QVariant sessionId = item->data(SessionIdRole);
        if (!sessionId.isValid()) return;
        const std::int64_t limit = item->text().toLongLong();
        if (!worker_ && !sessionErrorsSource_) return;
        errors = FetchSessionErrors(sessionId.toInt(), limit);
    } catch (const BackupApi::BackupClientException& error) {
        const std::string text = error.what();
        ShowSessionErrorsFailure(QString::fromStdString(text.empty() ? error.ErrorKeyOf() : text), error.GetCode());
        return;
    } catch (const Exception& error) {
        ShowSessionErrorsFailure(QString::fromStdString(error.what()), error.GetCode());
        return;
    } catch (const std::exception& error) {
        LogSlotFailure("TableItemClicked", error);
        ShowSessionErrorsFailure(QString::fromStdString(error.what()), kErrorGeneral);
        return;
    } catch (...) {
        LogSlotFailure("TableItemClicked");
        ShowSessionErrorsFailure(QStringLiteral("unknown error"), kErrorGeneral);
        return;
    }
    RunGuarded("TableItemClicked", [&] {
        SessionErrorsDialog dialog(this, std::move(errors));
        dialog.exec();
    });
}

std::unique_ptr<SeedWizard::ErrorIterator> SeedWizard::FetchSessionErrors(int sessionId, std::int64_t limit) {
    if (sessionErrorsSource_) return sessionErrorsSource_(sessionId, limit);
    return worker_->EnumerateSessionErrors(sessionId, limit);
}

void SeedWizard::ShowSessionErrorsFailure(const QString& text, int code) {
    MakeLogRecord(LogLevelError) << "Unable to get session errors: " << SingleLine(text.toStdString()) << " (" << code << ")";
    QMessageBox::warning(this, WizardText("Session Errors"),
                         WizardText("Unable to get session errors: %1 (%2)")
                             .arg(text, QString::number(code)));
}

void SeedWizard::done(int result) {
    if (!CanClose()) return;
    QWizard::done(result);
}

void SeedWizard::closeEvent(QCloseEvent* event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    QWizard::closeEvent(event);
}

void SeedWizard::SetSessionErrorsSourceForTesting(SessionErrorsSource source) {
    sessionErrorsSource_ = std::move(source);
}

void SeedWizard::SetClockForTesting(Clock clock) { clock_ = std::move(clock); }
