/*
 * Builds the wizard page that shows the seed load's progress: a status line, a progress bar and
 * two lines of text, centred between two spacers. ShowPreparing and ShowProgress set what these
 * widgets show. SetWaitingForWorker decides through isComplete whether the wizard lets the user
 * leave the page.
 */
#include "wizard/BackupPage.h"

#include "wizard/WizardText.h"

#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The two spacers keep the four lines together in the middle of the page.
QSpacerItem* NewSpacer() { return new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding); }

}  // namespace

// The spacers get no parent; addItem below gives them to layout_, which owns them from then on.
BackupPage::BackupPage(QWidget* parent)
    : QWizardPage(parent),
      layout_(new QVBoxLayout(this)),
      upperSpacer_(NewSpacer()),
      statusLabel_(new QLabel(this)),
      progressBar_(new QProgressBar(this)),
      processedSizeLabel_(new QLabel(this)),
      remainingTimeLabel_(new QLabel(this)),
      lowerSpacer_(NewSpacer()) {
    setObjectName(QStringLiteral("backupPage"));
    layout_->setObjectName(QStringLiteral("verticalLayout_2"));
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    processedSizeLabel_->setObjectName(QStringLiteral("processedSizeLabel"));
    remainingTimeLabel_->setObjectName(QStringLiteral("remainingTimeLabel"));

    layout_->addItem(upperSpacer_);
    layout_->addWidget(statusLabel_);
    layout_->addWidget(progressBar_);
    layout_->addWidget(processedSizeLabel_);
    layout_->addWidget(remainingTimeLabel_);
    layout_->addItem(lowerSpacer_);

    setTitle(WizardText("Seed Load in Progress"));
    setSubTitle(WizardText("We are making an offline backup of your data, please wait."));
}

void BackupPage::ShowPreparing() {
    statusLabel_->setText(WizardText("Preparing..."));
    // A range of 0..0 makes the bar show busy instead of a percentage.
    progressBar_->setRange(0, 0);
}

void BackupPage::ShowProgress(const ProgressView& view) {
    statusLabel_->setText(view.statusText);
    if (view.busy) {
        progressBar_->setRange(0, 0);
    } else {
        // The bar counts as busy exactly when its range is 0..0, which ShowPreparing and the busy
        // branch above both set.
        const bool wasBusy = progressBar_->minimum() == 0 && progressBar_->maximum() == 0;
        progressBar_->setRange(0, 100);
        // For example, after a busy period with a percent of 0, the bar is painted once at 1 % and
        // then set to 0.
        if (wasBusy && view.percent <= 0) {
            // The style ends the busy animation only when it paints some
            // progress; at 0 % it would go on repainting the bar many times
            // a second. One immediate paint at 1 % ends it.
            progressBar_->setValue(1);
            progressBar_->repaint();
        }
        progressBar_->setValue(view.percent);
    }
    processedSizeLabel_->setText(view.processedSizeText);
    remainingTimeLabel_->setText(view.remainingTimeText);
}

void BackupPage::SetWaitingForWorker(bool waiting) {
    // completeChanged is emitted only on a real change, so repeating the same state causes no new
    // completeness check.
    if (waitingForWorker_ == waiting) return;
    waitingForWorker_ = waiting;
    emit completeChanged();
}

// QWizard asks this to enable its buttons, so the page blocks moving on while it waits for the
// worker.
bool BackupPage::isComplete() const { return !waitingForWorker_; }
