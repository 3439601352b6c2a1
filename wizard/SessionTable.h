#pragma once
// The finish page's table of backup sessions: one row per session of the
// service's final list, in ascending session id, with its start, duration,
// data source, state, sizes, file counts and error count, and the cell
// texts behind it. An error count other than 0 is underlined and carries
// the session's id under SessionIdRole, so a click on it can fetch that
// session's errors.
//
// Pure text functions, and table fillers that own nothing (the table owns
// its items). GUI thread only for the table functions.

#include "OpenBackupApi/model/SessionStatistics.h"

#include <QList>
#include <QString>
#include <Qt>

#include <cstdint>
#include <string>

class QTableWidget;

// Item data role under which a linked error-count cell keeps its session id.
constexpr int SessionIdRole = 1000;
// Height of every row of the session and session-error tables, in pixels.
constexpr int kSessionRowHeight = 16;

enum SessionColumn {
    kColumnStart = 0,
    kColumnDuration,
    kColumnDataSource,
    kColumnStatus,
    kColumnSelectedSize,
    kColumnSelectedCount,
    kColumnProcessedCount,
    kColumnProcessedSize,
    kColumnSentSize,
    kColumnErrors,
    kSessionColumnCount,
};

constexpr int kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;    // 0x81
constexpr int kAlignRight = Qt::AlignRight | Qt::AlignVCenter;  // 0x82

// What the table shows of one session.
struct SessionRow {
    int id = 0;
    std::string state;       // as the service sent it, e.g. "Completed"
    std::string pluginName;  // e.g. "FsBackupPlugin"
    BackupApi::SessionStatistics statistics;
};

// A new item with the text and alignment at (row, column).
void SetTableCell(QTableWidget* table, int row, int column, const QString& text, int alignment);
// Stores the session id under SessionIdRole in the item at (row, column)
// and underlines it. Nothing happens when the cell is empty.
void MarkErrorsCell(QTableWidget* table, int row, int column, int sessionId);

// Makes the row kSessionRowHeight pixels high (lowering the header's
// minimum section size, which the style may set above it).
void SetSessionRowHeight(QTableWidget* table, int row);

// A duration given as decimal seconds: "1 h 2 m 5 s", "1 m 0 s", "5 s",
// "< 1 s" for 0, days counted in hours. "-" for a negative duration, one of
// 365 days or more, and one beyond 32 bits. A text that is no number at all
// counts as 0.
QString FormatDuration(const QString& seconds);
// FormatDuration of finish - start; "-" when the difference leaves 64 bits.
QString DurationText(std::int64_t startTime, std::int64_t finishTime);
// The seconds since 1970-01-01 UTC taken as an unsigned 32-bit count, as
// local date and time in the system locale's short format.
QString FormatShortDateTime(std::int64_t seconds);
// The size rounded to three significant digits ("4.77 MB"); "-" for a
// negative size.
QString SizeCellText(std::int64_t bytes);
// The plug-in name with every "BackupPlugin" removed: "FsBackupPlugin"
// shows as "Fs".
QString DataSourceText(const std::string& pluginName);

// Fills the table with one row per session, in the order given (the caller
// passes them in ascending id). Returns true when every state is exactly
// "Completed" (also for no sessions).
bool FillSessionTable(QTableWidget* table, const QList<SessionRow>& sessions);
