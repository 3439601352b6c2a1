// The session table's cells and their texts.

#include "wizard/SessionTable.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTableWidget>

#include <climits>

namespace {

// Input is a string of seconds. Hours are not folded into days, and zero minutes are left out
// while zero seconds are kept (3600 gives 1 h 0 s). Negative values, values of 31536000 or more,
// and values too large to parse give "-".
TEST(SessionTableTest, FormatDuration) {
    struct Case {
        const char* seconds;
        const char* text;
    };
    const Case cases[] = {
        {"0", "< 1 s"},
        {"5", "5 s"},
        {"59", "59 s"},
        {"60", "1 m 0 s"},
        {"65", "1 m 5 s"},
        {"3600", "1 h 0 s"},
        {"3725", "1 h 2 m 5 s"},
        {"90061", "25 h 1 m 1 s"},
        {"31535999", "8759 h 59 m 59 s"},
        {"31536000", "-"},
        {"-1", "-"},
        {"2147483647", "-"},
        {"2147483648", "-"},
        {"-2147483649", "-"},
        {"99999999999999999999999", "-"},
        {"", "< 1 s"},
        {"abc", "< 1 s"},
    };
    // Empty and non-numeric strings are read as zero and give "< 1 s".
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDuration(QString::fromLatin1(c.seconds)).toStdString(), c.text) << c.seconds;
    }
}

// The difference between finish and start is taken without overflow; a finish before the start, a
// span of 2^32 seconds or more, and full int64 spans all give "-".
TEST(SessionTableTest, DurationTextNeverOverflows) {
    EXPECT_EQ(DurationText(1000, 1065).toStdString(), "1 m 5 s");
    EXPECT_EQ(DurationText(1065, 1000).toStdString(), "-") << "finish before start";
    EXPECT_EQ(DurationText(0, 1LL << 32).toStdString(), "-") << "beyond 32 bits";
    EXPECT_EQ(DurationText(INT64_MIN, INT64_MAX).toStdString(), "-") << "beyond 64 bits";
    EXPECT_EQ(DurationText(INT64_MAX, INT64_MIN).toStdString(), "-");
}

TEST(SessionTableTest, SizeAndSourceTexts) {
    EXPECT_EQ(SizeCellText(0).toStdString(), "0 B");
    EXPECT_EQ(SizeCellText(1235).toStdString(), "1.21 KB");
    EXPECT_EQ(SizeCellText(5000000).toStdString(), "4.77 MB");
    EXPECT_EQ(SizeCellText(-1).toStdString(), "-");
    EXPECT_EQ(SizeCellText(INT64_MIN).toStdString(), "-");
    EXPECT_FALSE(SizeCellText(INT64_MAX).isEmpty());

    // Every occurrence of BackupPlugin is removed, and the match is case-sensitive.
    EXPECT_EQ(DataSourceText("FsBackupPlugin").toStdString(), "Fs");
    EXPECT_EQ(DataSourceText("VssMsSqlBackupPlugin").toStdString(), "VssMsSql");
    EXPECT_EQ(DataSourceText("BackupPluginBackupPluginX").toStdString(), "X");
    EXPECT_EQ(DataSourceText("Fsbackupplugin").toStdString(), "Fsbackupplugin") << "case-sensitive";
}

// Times are taken as unsigned 32-bit seconds and formatted in the system locale's short date-time
// format.
TEST(SessionTableTest, TimesAreUnsigned32BitLocalShortFormat) {
    const auto shortText = [](qint64 seconds) {
        return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
    };
    EXPECT_EQ(FormatShortDateTime(1700000000), shortText(1700000000));
    EXPECT_EQ(FormatShortDateTime(-1), shortText(4294967295LL)) << "-1 reads as 2^32 - 1";
    // (2^32) + 60 keeps only its low 32 bits, which equal 60.
    EXPECT_EQ(FormatShortDateTime((1LL << 32) + 60), shortText(60)) << "the high bits are dropped";
}

// One row per session, in list order. The fill returns false here because one session's state is
// CompletedWithErrors rather than Completed.
TEST(SessionTableTest, FillsTheTenColumns) {
    QTableWidget table(0, kSessionColumnCount);
    BackupApi::SessionStatistics statistics;
    statistics.selected = {12, 5000000};
    statistics.processed = {-3, 1235};
    statistics.sent = {0, -7};
    statistics.startTime = 1700000000;
    statistics.finishTime = 1700003725;
    statistics.errorsCount = 4;
    BackupApi::SessionStatistics clean = statistics;
    clean.errorsCount = 0;

    const bool allCompleted = FillSessionTable(
        &table, {{7, "CompletedWithErrors", "FsBackupPlugin", statistics}, {9, "Completed", "MySqlBackupPlugin", clean}});
    EXPECT_FALSE(allCompleted);
    ASSERT_EQ(table.rowCount(), 2);

    // The start column is checked separately. Counts are shown as raw numbers even when negative
    // (-3), while negative sizes show "-".
    const char* const row0[kSessionColumnCount] = {
        nullptr, "1 h 2 m 5 s", "Fs", "CompletedWithErrors", "4.77 MB", "12", "-3", "1.21 KB", "-", "4",
    };
    for (int column = 0; column < kSessionColumnCount; ++column) {
        QTableWidgetItem* item = table.item(0, column);
        ASSERT_NE(item, nullptr) << column;
        if (row0[column] != nullptr) {
            EXPECT_EQ(item->text().toStdString(), row0[column]) << column;
        }
        // Cells before kColumnSelectedSize share one alignment, and cells from that column on
        // share another.
        EXPECT_EQ(item->textAlignment(), column < kColumnSelectedSize ? 0x81 : 0x82) << column;
    }
    EXPECT_EQ(table.item(0, kColumnStart)->text(), FormatShortDateTime(1700000000));
    EXPECT_EQ(table.rowHeight(0), 16);
    EXPECT_EQ(table.rowHeight(1), 16);

    // A nonzero error count is underlined and stores the session id under SessionIdRole; a zero
    // count is plain and stores no id.
    QTableWidgetItem* linked = table.item(0, kColumnErrors);
    EXPECT_TRUE(linked->font().underline());
    EXPECT_EQ(linked->data(SessionIdRole).toInt(), 7);
    QTableWidgetItem* plain = table.item(1, kColumnErrors);
    EXPECT_EQ(plain->text().toStdString(), "0");
    EXPECT_FALSE(plain->font().underline());
    EXPECT_FALSE(plain->data(SessionIdRole).isValid());
    EXPECT_FALSE(table.item(0, kColumnDuration)->data(SessionIdRole).isValid());

    // Each fill replaces the previous rows; an empty list returns true and leaves no rows.
    EXPECT_TRUE(FillSessionTable(&table, {{9, "Completed", "FsBackupPlugin", clean}}));
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_TRUE(FillSessionTable(&table, {}));
    EXPECT_EQ(table.rowCount(), 0);
}

// Any nonzero error count is linked, including a negative one.
TEST(SessionTableTest, NegativeErrorCountIsLinked) {
    QTableWidget table(0, kSessionColumnCount);
    BackupApi::SessionStatistics statistics;
    statistics.errorsCount = -1;
    FillSessionTable(&table, {{3, "Completed", "FsBackupPlugin", statistics}});
    EXPECT_EQ(table.item(0, kColumnErrors)->text().toStdString(), "-1");
    EXPECT_EQ(table.item(0, kColumnErrors)->data(SessionIdRole).toInt(), 3);
}

}  // namespace
