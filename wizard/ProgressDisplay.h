#pragma once
// What the progress page shows while the seed load runs: a status line for
// the service's program status and plug-in, the bar, the processed-size line
// and an estimate of the time left, computed from samples of the processed
// size taken at each update of a backup or restore phase.
//
// Everything here is a pure function of its arguments (the sample list is
// the caller's); the page only applies the resulting ProgressView. The texts
// pass through the translation lookup, so a QCoreApplication should exist;
// call them on the GUI thread.

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

// One sample behind the remaining-time estimate.
struct ProgressSample {
    QDateTime time;          // when the update arrived (local time)
    std::int64_t processed;  // the processed size then, in bytes
};

// The number of samples an estimate spans: the first estimate comes with
// the 15th backup or restore update, and the list keeps the 14 newest
// between updates.
constexpr int kEstimateSampleCount = 15;

// The remaining time when it cannot be estimated (shown as "unknown").
constexpr int kUnknownRemainingTime = std::numeric_limits<int>::min();

// "Backing up files and folders..." and the like; empty for Idle, Limited
// and unknown statuses.
QString ProgressStatusText(int status, int pluginId);

// What one plug-in backs up ("files and folders"); empty for an id without
// a description.
QString PluginDataText(int pluginId);

// "unknown" below 0, "a few moments" up to 9 s, then seconds, minutes,
// hours and minutes, or days and hours.
QString FormatRemainingTime(int seconds);

// The size from the unit byte, unrounded: 1536 gives "1.50 KB".
QString FormatSizeText(std::int64_t bytes);

// The seconds left for `changed` - `processed` bytes at a speed of `bytes`
// per `seconds`, in double precision, truncated toward zero. A quotient that
// is not a number, infinite or outside 32 bits gives kUnknownRemainingTime
// (no progress over a measured time, for example); a negative one stays
// negative (a speed that fell, or more processed than changed), which
// FormatRemainingTime also shows as "unknown". Progress within one second
// is an infinite speed and gives 0. Differences beyond 64 bits are taken
// in double precision rather than overflowing.
int EstimateRemainingSeconds(std::int64_t seconds, std::int64_t bytes, std::int64_t changed,
                             std::int64_t processed);

// Appends `sample` to `samples`. With fewer than kEstimateSampleCount
// samples it returns no estimate. Otherwise it estimates over the oldest and
// the newest sample, drops the oldest, and returns the seconds left for
// `changed` - `processed` bytes.
std::optional<int> AddSampleAndEstimate(QList<ProgressSample>& samples, const ProgressSample& sample,
                                        std::int64_t changed, std::int64_t processed);

// processed * 100 / changed, truncated; 100 when changed is not positive.
// Exact for every pair of 64-bit values, clamped to the int range.
int ProgressPercent(std::int64_t changed, std::int64_t processed);

// What the progress page shows after one update.
struct ProgressView {
    QString statusText;
    bool busy = true;          // bar range 0..0 (the busy indicator)
    int percent = 0;           // the bar's value; set only when not busy
    QString processedSizeText;
    QString remainingTimeText;
};

// The page's contents for one update of the worker: `status` and `pluginId`
// from the progress record, the two sums, and `now` for the sample that a
// backup or restore update adds to `samples`.
ProgressView MakeProgressView(int status, int pluginId, std::int64_t changed, std::int64_t processed,
                              const QDateTime& now, QList<ProgressSample>& samples);
