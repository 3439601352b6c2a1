/*
 * Builds the session-errors dialog in code: a vertical layout with a four-column table on top and,
 * below it, a row holding a stretching spacer and a Close button. The constructor sets up the
 * widgets, texts and window flags, then hands the iterator to FillTable, which drains it into
 * table rows, and finally connects Close to accept. Header and title texts go through DialogText
 * and so translate in the "Dialog" context. Row height and the time text come from the
 * session-table helpers, so both tables look alike.
 */
#include "wizard/SessionErrorsDialog.h"

#include "wizard/SessionTable.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// QCoreApplication::translate returns the source text unchanged when no translation is loaded, so
// the English texts show by default.
QString DialogText(const char* text) { return QCoreApplication::translate("Dialog", text); }

constexpr int kColumnCount = 4;
// The order must match the setItem column indices 0 to 3 in FillTable: time, path, content, code.
const char* const kHeaders[kColumnCount] = {"Time", "Path", "Content", "Code"};

}  // namespace

// buttonLayout_ starts without a parent; addLayout below makes it a child of layout_, and addItem
// hands spacer_ to buttonLayout_, so the dialog's widget tree owns every member.
SessionErrorsDialog::SessionErrorsDialog(QWidget* parent, std::unique_ptr<ErrorIterator> errors)
    : QDialog(parent),
      layout_(new QVBoxLayout(this)),
      tableWidget_(new QTableWidget(this)),
      buttonLayout_(new QHBoxLayout()),
      spacer_(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum)),
      closeButton_(new QPushButton(this)) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("Dialog"));
    // The starting size is 560 by 468 pixels; the size grip lets the user enlarge it.
    resize(560, 468);
    setSizeGripEnabled(true);

    layout_->setObjectName(QStringLiteral("verticalLayout"));
    layout_->setSpacing(3);
    layout_->setContentsMargins(3, 3, 3, 3);

    tableWidget_->setObjectName(QStringLiteral("tableWidget"));
    tableWidget_->setColumnCount(kColumnCount);
    for (int column = 0; column < kColumnCount; ++column) {
        tableWidget_->setHorizontalHeaderItem(column, new QTableWidgetItem(DialogText(kHeaders[column])));
    }
    // No context menu: the request goes nowhere.
    tableWidget_->setContextMenuPolicy(Qt::CustomContextMenu);
    // With tab navigation off, Tab moves focus out of the table instead of from cell to cell.
    tableWidget_->setTabKeyNavigation(false);
    tableWidget_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Together with single selection, a click selects exactly one whole row.
    tableWidget_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_->setShowGrid(true);
    tableWidget_->setGridStyle(Qt::NoPen);
    tableWidget_->setWordWrap(false);
    // Every column starts 110 pixels wide; with last-section stretching off, the Code column does
    // not fill the remaining width.
    tableWidget_->horizontalHeader()->setDefaultSectionSize(110);
    tableWidget_->horizontalHeader()->setHighlightSections(false);
    tableWidget_->horizontalHeader()->setStretchLastSection(false);
    tableWidget_->verticalHeader()->setVisible(false);
    layout_->addWidget(tableWidget_);

    buttonLayout_->setObjectName(QStringLiteral("hboxLayout"));
    buttonLayout_->setSpacing(6);
    buttonLayout_->setContentsMargins(0, 0, 0, 0);
    buttonLayout_->addItem(spacer_);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setAutoDefault(false);
    // Being the default button, Close is triggered by Enter even while the table has focus.
    closeButton_->setDefault(true);
    buttonLayout_->addWidget(closeButton_);
    layout_->addLayout(buttonLayout_);

    setWindowTitle(DialogText("Session Errors"));
    closeButton_->setText(DialogText("Close"));

    // CustomizeWindowHint limits the frame to the hints listed here: title, system menu and
    // minimise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    // FillTable takes the iterator by value, so errors is null after this line.
    FillTable(std::move(errors));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

SessionErrorsDialog::~SessionErrorsDialog() = default;

// Rows are added one per successful Next, so the row count equals the number of errors the
// iterator yielded, null ones included.
void SessionErrorsDialog::FillTable(std::unique_ptr<ErrorIterator> errors) {
    // A null iterator leaves zero rows.
    if (!errors) return;
    for (int row = 0; errors->Next(); ++row) {
        // The error taken is the dialog's; it is deleted once its row is set.
        const std::unique_ptr<BackupApi::SessionError> error(errors->Current());
        // The row is inserted and sized before the null check, so a null error still shows as an
        // empty row instead of being skipped.
        tableWidget_->insertRow(row);
        SetSessionRowHeight(tableWidget_, row);
        if (!error) continue;
        // Each new item passes to the table; the time is read as unsigned 32-bit seconds by
        // FormatShortDateTime.
        tableWidget_->setItem(row, 0, new QTableWidgetItem(FormatShortDateTime(error->time)));
        tableWidget_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(error->path)));
        tableWidget_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(error->content)));
        // The error code is shown as a plain decimal number.
        tableWidget_->setItem(row, 3, new QTableWidgetItem(QString::number(error->code)));
    }
}
