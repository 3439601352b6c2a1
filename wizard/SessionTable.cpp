/*
 * Turns session data into the texts of the finish page's table and writes them into it.
 * FillSessionTable sizes the table to the list, then for each session writes one aligned item per
 * column through SetTableCell, links a non-zero error count with MarkErrorsCell, fixes the row
 * height and tracks whether every state is "Completed". The text helpers are pure functions: a
 * duration, size or time that cannot be shown becomes "-". MarkErrorsCell needs the errors cell to
 * have its item already, because it does nothing on an empty cell.
 */
#include "wizard/SessionTable.h"

#include "foundation/ByteSize.h"
#include "foundation/NumberScan.h"

#include <QDateTime>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace {

// 365 days in seconds: 365 × 86400 = 31536000; any duration at or above this shows as "-".
constexpr std::int64_t kDurationLimitSeconds = 365LL * 86400;

QString Dash() { return QStringLiteral("-"); }

}  // namespace

// setItem gives the item to the table and deletes any item already at that cell.
void SetTableCell(QTableWidget* table, int row, int column, const QString& text, int alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::Alignment(alignment));
    table->setItem(row, column, item);
}

void MarkErrorsCell(QTableWidget* table, int row, int column, int sessionId) {
    QTableWidgetItem* item = table->item(row, column);
    if (item == nullptr) return;
    item->setData(SessionIdRole, sessionId);
    QFont font = item->font();
    font.setUnderline(true);
    item->setFont(font);
}

// Used by both the session table and the session-errors dialog, so their rows have the same
// height.
void SetSessionRowHeight(QTableWidget* table, int row) {
    QHeaderView* header = table->verticalHeader();
    // The minimum is only ever lowered; if it stayed above 16 pixels, setRowHeight would be
    // clamped back up to it.
    if (header->minimumSectionSize() > kSessionRowHeight) header->setMinimumSectionSize(kSessionRowHeight);
    table->setRowHeight(row, kSessionRowHeight);
}

QString FormatDuration(const QString& text) {
    // An optional sign and decimal digits, blanks around them aside; any
    // other text counts as 0.
    const IntegerScan scan = ScanInteger(text.trimmed().toStdString(), kWholeInteger);
    // Stays 0 when the scan is not complete, so text that is no whole number formats as "< 1 s".
    std::int32_t seconds32 = 0;
    // A duration that does not fit 32 bits is no duration a session has.
    if (scan.complete && !IntegerValue(scan, IntegerOverflow::kFail, seconds32)) return Dash();
    const qlonglong d = seconds32;
    // Both bounds are checked after narrowing: -5 and 31536000 both give "-".
    if (d < 0 || d >= kDurationLimitSeconds) return Dash();

    // Example: 3725 gives hours 1, minutes 125 / 60 = 2, seconds 5, so "1 h 2 m 5 s"; 90000 gives
    // 25 hours and 0 minutes, so "25 h 0 s".
    const qlonglong hours = d / 3600;
    const qlonglong minutes = (d % 3600) / 60;
    const qlonglong seconds = d % 60;
    QString result;
    if (hours > 0) result += QString::number(hours) + QStringLiteral(" h ");
    // A zero part is left out only for hours and minutes; 60 gives "1 m " and then "0 s".
    if (minutes > 0) result += QString::number(minutes) + QStringLiteral(" m ");
    // Only a duration of 0 reaches this: no hour or minute part and no seconds.
    if (result.isEmpty() && seconds == 0) return QStringLiteral("< 1 s");
    return result + QString::number(seconds) + QStringLiteral(" s");
}

QString DurationText(std::int64_t startTime, std::int64_t finishTime) {
    std::int64_t difference = 0;
    // __builtin_sub_overflow returns true when finish minus start does not fit in 64 bits, for
    // example finish near INT64_MAX and a negative start.
    if (__builtin_sub_overflow(finishTime, startTime, &difference)) return Dash();
    // The difference goes through its decimal text, so one beyond 32 bits or 365 days also ends as
    // "-".
    return FormatDuration(QString::number(difference));
}

QString FormatShortDateTime(std::int64_t seconds) {
    // The service's times are read as the unsigned 32-bit counts they were.
    const auto time = QDateTime::fromSecsSinceEpoch(static_cast<std::uint32_t>(seconds));
    // QLocale::system() ignores the C default set by QLocale::setDefault, so dates follow the
    // user's system settings.
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

QString SizeCellText(std::int64_t bytes) {
    // Zero is a valid size and is formatted like any other.
    if (bytes < 0) return Dash();
    return QString::fromStdString(FormatRoundedByteSize(bytes));
}

QString DataSourceText(const std::string& pluginName) {
    // Matching is case-sensitive, so "systemstatebackupplugin" is shown unchanged.
    return QString::fromStdString(pluginName).remove(QStringLiteral("BackupPlugin"), Qt::CaseSensitive);
}

bool FillSessionTable(QTableWidget* table, const QList<SessionRow>& sessions) {
    // Setting the count first drops rows left from an earlier fill and creates all new rows before
    // any item is set.
    table->setRowCount(static_cast<int>(sessions.size()));
    bool allCompleted = true;
    for (int row = 0; row < sessions.size(); ++row) {
        const SessionRow& session = sessions[row];
        const BackupApi::SessionStatistics& statistics = session.statistics;
        SetTableCell(table, row, kColumnStart, FormatShortDateTime(statistics.startTime), kAlignLeft);
        SetTableCell(table, row, kColumnDuration, DurationText(statistics.startTime, statistics.finishTime),
                     kAlignLeft);
        SetTableCell(table, row, kColumnDataSource, DataSourceText(session.pluginName), kAlignLeft);
        SetTableCell(table, row, kColumnStatus, QString::fromStdString(session.state), kAlignLeft);
        SetTableCell(table, row, kColumnSelectedSize, SizeCellText(statistics.selected.size), kAlignRight);
        SetTableCell(table, row, kColumnSelectedCount, QString::number(statistics.selected.count), kAlignRight);
        SetTableCell(table, row, kColumnProcessedCount, QString::number(statistics.processed.count), kAlignRight);
        SetTableCell(table, row, kColumnProcessedSize, SizeCellText(statistics.processed.size), kAlignRight);
        SetTableCell(table, row, kColumnSentSize, SizeCellText(statistics.sent.size), kAlignRight);
        SetTableCell(table, row, kColumnErrors, QString::number(statistics.errorsCount), kAlignRight);
        // Runs after the errors cell has its item; a count of 0 stays plain text without a session
        // id.
        if (statistics.errorsCount != 0) MarkErrorsCell(table, row, kColumnErrors, session.id);
        SetSessionRowHeight(table, row);
        // An exact byte comparison: "completed" counts as not completed. With an empty list the
        // loop never runs and true is returned.
        if (session.state != "Completed") allCompleted = false;
    }
    return allCompleted;
}
