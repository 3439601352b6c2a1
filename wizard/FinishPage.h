#pragma once
// Page 2 of the seed-load wizard: the outcome of the seed load. After a
// successful procedure it lists the backup sessions (SessionTable) and tells
// the user to send the disk back, or to check the errors first when a
// session did not complete; after a failure it apologises and hides the
// table. The page owns its widgets. GUI thread only.

#include "wizard/SessionTable.h"

#include <QList>
#include <QWizardPage>

class QLabel;
class QTableWidget;
class QVBoxLayout;

class FinishPage : public QWizardPage {
    Q_OBJECT

public:
    explicit FinishPage(QWidget* parent = nullptr);

    // The success texts and one row per session, in the order given; the
    // "Finished!" texts when a session's state is not "Completed".
    void ShowSucceeded(const QList<SessionRow>& sessions);
    // The failure texts; the table is hidden.
    void ShowFailed();

    QTableWidget* GetTable() const { return tableWidget_; }

private:
    void SetTexts(const char* title, const char* subtitle, const char* text);

    QVBoxLayout* layout_;
    QLabel* finishTextLabel_;
    QTableWidget* tableWidget_;
};
