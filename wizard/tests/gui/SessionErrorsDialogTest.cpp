// The session errors dialog: its form and its rows.

#include "wizard/SessionErrorsDialog.h"

#include "wizard/SessionTable.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// An owning iterator that tells when it has been deleted.
class TrackedIterator : public Iterator<BackupApi::SessionError> {
public:
    // Passing true to the base makes the iterator owning; the destructor sets the caller's flag,
    // which must outlive the iterator.
    explicit TrackedIterator(bool* deleted) : Iterator<BackupApi::SessionError>(true), deleted_(deleted) {}
    ~TrackedIterator() override { *deleted_ = true; }

private:
    bool* deleted_;
};

// Builds a heap SessionError for AddNewItem.
BackupApi::SessionError* NewError(std::int64_t time, const char* path, const char* content, std::int32_t code) {
    auto* error = new BackupApi::SessionError();
    error->time = time;
    error->path = path;
    error->content = content;
    error->code = code;
    return error;
}

// Finds the dialog's table by its object name; returns null if it is missing.
QTableWidget* TableOf(SessionErrorsDialog& dialog) {
    return dialog.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
}

// A null iterator is accepted and gives the bare form with an empty table.
TEST(SessionErrorsDialogTest, Form) {
    SessionErrorsDialog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.objectName().toStdString(), "Dialog");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Session Errors");
    EXPECT_EQ(dialog.size(), QSize(560, 468));
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.windowFlags(), Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);

    QTableWidget* table = TableOf(dialog);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 4);
    const char* const headers[] = {"Time", "Path", "Content", "Code"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table->horizontalHeaderItem(column)->text().toStdString(), headers[column]);
    }
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_FALSE(table->tabKeyNavigation());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->gridStyle(), Qt::NoPen);
    EXPECT_FALSE(table->wordWrap());
    EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 110);
    EXPECT_FALSE(table->horizontalHeader()->stretchLastSection());
    EXPECT_TRUE(table->verticalHeader()->isHidden());

    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text().toStdString(), "Close");
    EXPECT_TRUE(close->isDefault());
    EXPECT_FALSE(close->autoDefault());
}

// Rows keep the order in which the items were added. Texts appear as given, including non-Latin
// characters, and the dialog deletes the iterator during construction.
TEST(SessionErrorsDialogTest, RowsInReplyOrderAndIteratorReleased) {
    bool deleted = false;
    auto errors = std::make_unique<TrackedIterator>(&deleted);
    errors->AddNewItem(NewError(1700000000, "C:/Users/Zoë/Документы/файл.txt", "Zugriff verweigert – ошибка", -5));
    errors->AddNewItem(NewError(-1, "/b", "second", 2147483647));
    errors->AddNewItem(NewError(0, "", "", INT32_MIN));

    SessionErrorsDialog dialog(nullptr, std::move(errors));
    // The iterator is already gone when the constructor returns.
    EXPECT_TRUE(deleted);

    QTableWidget* table = TableOf(dialog);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), FormatShortDateTime(1700000000));
    EXPECT_EQ(table->item(0, 1)->text(), QString::fromUtf8("C:/Users/Zoë/Документы/файл.txt"));
    EXPECT_EQ(table->item(0, 2)->text(), QString::fromUtf8("Zugriff verweigert – ошибка"));
    EXPECT_EQ(table->item(0, 3)->text().toStdString(), "-5");
    // A time of -1 is shown as the unsigned 32-bit value 4294967295.
    EXPECT_EQ(table->item(1, 0)->text(), FormatShortDateTime(4294967295LL));
    EXPECT_EQ(table->item(1, 1)->text().toStdString(), "/b");
    EXPECT_EQ(table->item(1, 3)->text().toStdString(), "2147483647");
    // INT32_MIN is shown in full, with its sign.
    EXPECT_EQ(table->item(2, 3)->text().toStdString(), "-2147483648");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(table->rowHeight(row), 16) << row;
}

// An iterator with no items gives no rows and is still deleted during construction.
TEST(SessionErrorsDialogTest, EmptyIteratorGivesEmptyTableAndIsReleased) {
    bool deleted = false;
    SessionErrorsDialog dialog(nullptr, std::make_unique<TrackedIterator>(&deleted));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(TableOf(dialog)->rowCount(), 0);
}

// The Close button accepts the dialog and hides it.
TEST(SessionErrorsDialogTest, CloseAccepts) {
    SessionErrorsDialog dialog(nullptr, nullptr);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
