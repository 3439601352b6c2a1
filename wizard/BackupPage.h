#pragma once
// Page 1 of the seed-load wizard: the progress of the seed load while the
// worker runs the procedure. It shows a status line, a bar (the busy
// indicator until a backup or restore reports a share), the processed size
// and the estimated time left, as ProgressDisplay computes them.
//
// The page waits on the worker: it is not complete while the worker runs,
// so the wizard keeps "Continue" disabled until the procedure has finished.
// The page owns its widgets. GUI thread only.

#include "wizard/ProgressDisplay.h"

#include <QWizardPage>

class QLabel;
class QProgressBar;
class QSpacerItem;
class QVBoxLayout;

class BackupPage : public QWizardPage {
    Q_OBJECT

public:
    explicit BackupPage(QWidget* parent = nullptr);

    // "Preparing..." and the busy indicator, as on entering the page.
    void ShowPreparing();
    // One update of the worker.
    void ShowProgress(const ProgressView& view);

    // Whether the page still waits for the worker; complete once it has
    // finished. Emits completeChanged when the state changes.
    void SetWaitingForWorker(bool waiting);
    bool isComplete() const override;

private:
    bool waitingForWorker_ = false;
    QVBoxLayout* layout_;
    QSpacerItem* upperSpacer_;
    QLabel* statusLabel_;
    QProgressBar* progressBar_;
    QLabel* processedSizeLabel_;
    QLabel* remainingTimeLabel_;
    QSpacerItem* lowerSpacer_;
};
