#pragma once
// The errors of one backup session: one row per error with its time, the
// path of the item concerned, the error text and the error code, in the
// order the service reported them. The finish page opens it modally when the
// user clicks a session's error count.
//
// The dialog takes the iterator that the session-errors call returned, fills
// its table from it once in the constructor, and deletes the iterator and
// every error before the constructor returns; it keeps no reference to them
// and calls nothing itself. It owns its widgets. GUI thread only.

#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/SessionError.h"

#include <QDialog>

#include <memory>

class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QTableWidget;
class QVBoxLayout;

class SessionErrorsDialog : public QDialog {
    Q_OBJECT

public:
    using ErrorIterator = IteratorInterface<BackupApi::SessionError>;

    // A null iterator gives an empty table.
    SessionErrorsDialog(QWidget* parent, std::unique_ptr<ErrorIterator> errors);
    ~SessionErrorsDialog() override;

private:
    void FillTable(std::unique_ptr<ErrorIterator> errors);

    QVBoxLayout* layout_;
    QTableWidget* tableWidget_;
    QHBoxLayout* buttonLayout_;
    QSpacerItem* spacer_;
    QPushButton* closeButton_;
};
