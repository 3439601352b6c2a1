/*
 * Turns one progress record of the backup service into the page's texts and bar value.
 * MakeProgressView is the entry point: it picks the status line, computes the percent for a backup
 * or restore, and adds a sample to the caller's list. AddSampleAndEstimate treats that list as a
 * sliding window, and its oldest and newest entries give the speed for EstimateRemainingSeconds.
 * Overflow is handled with checked 64-bit subtraction, fallbacks to double and 128-bit products,
 * so extreme sizes give clamped or "unknown" values.
 */
#include "wizard/ProgressDisplay.h"

#include "OpenBackupApi/model/NameTables.h"
#include "foundation/ByteSize.h"
#include "wizard/WizardText.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The status and time texts share the toolkit's general context; the page's
// own lines are the wizard's.
QString GeneralText(const char* text) { return QCoreApplication::translate("QObject", text); }

// a - b without overflow: exact while the difference fits 64 bits, else
// the difference of the two values in double precision.
double Difference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    // For example, INT64_MAX minus -1 overflows, so the difference is computed in double as about
    // 9.22e18.
    if (!__builtin_sub_overflow(a, b, &result)) return static_cast<double>(result);
    return static_cast<double>(a) - static_cast<double>(b);
}

// "%0 <one>" when n is exactly 1, else "%0 <many>".
QString CountText(int n, const char* one, const char* many) {
    // Only 1 takes the singular form, so 0 gives "0 minutes".
    return GeneralText(n == 1 ? one : many).arg(n);
}

}  // namespace

QString PluginDataText(int pluginId) {
    // Ids 2 and 7 share a text, as do 3 and 10; an unknown id gives an empty string, which leaves
    // a gap in "Backing up %0...".
    switch (pluginId) {
    case 1: return GeneralText("files and folders");
    case 2:
    case 7: return GeneralText("system state");
    case 3:
    case 10: return GeneralText("Microsoft SQL databases");
    case 4: return GeneralText("Microsoft Exchange stores");
    case 5: return GeneralText("removable media");
    case 6: return GeneralText("network shares");
    case 8: return GeneralText("VMware virtual machines");
    case 11: return GeneralText("Microsoft SharePoint data");
    case 12: return GeneralText("Oracle databases");
    case 13: return GeneralText("SIMS data");
    case 14: return GeneralText("Microsoft Hyper-V data");
    case 15: return GeneralText("MySql databases");
    default: return QString();
    }
}

QString ProgressStatusText(int status, int pluginId) {
    switch (status) {
    case BackupApi::kProgramStatusBackup: return GeneralText("Backing up %0...").arg(PluginDataText(pluginId));
    case BackupApi::kProgramStatusRestore: return GeneralText("Restoring %0...").arg(PluginDataText(pluginId));
    case BackupApi::kProgramStatusRegSync: return GeneralText("Synchronizing backup register...");
    case BackupApi::kProgramStatusSuspended: return GeneralText("Suspended");
    case BackupApi::kProgramStatusFailed: return GeneralText("Failed");
    case BackupApi::kProgramStatusScanning: return GeneralText("Scanning %0...").arg(PluginDataText(pluginId));
    case BackupApi::kProgramStatusPreBackupScript:
        return GeneralText("Executing %0 pre-backup script...").arg(PluginDataText(pluginId));
    case BackupApi::kProgramStatusPostBackupScript:
        return GeneralText("Executing %0 post-backup script...").arg(PluginDataText(pluginId));
    default: return QString();
    }
}

// Each tier drops the smaller units. For example, 3725 gives minutes (125 / 60) = 2 and hours 1,
// so "1 hour 2 minutes"; 90061 gives "1 day 1 hour". kUnknownRemainingTime is negative and reads
// "unknown".
QString FormatRemainingTime(int s) {
    if (s < 0) return GeneralText("unknown");
    if (s < 10) return GeneralText("a few moments");
    if (s < 60) return GeneralText("%0 seconds").arg(s);
    // Minutes are truncated, so 119 s shows "1 minute".
    if (s < 3600) return CountText(s / 60, "%0 minute", "%0 minutes");
    if (s < 86400) {
        const int minutes = (s % 3600) / 60;
        const QString hours = CountText(s / 3600, "%0 hour", "%0 hours");
        if (minutes == 0) return hours;
        return GeneralText("%0 %1").arg(hours, CountText(minutes, "%0 minute", "%0 minutes"));
    }
    const int hours = (s % 86400) / 3600;
    const QString days = CountText(s / 86400, "%0 day", "%0 days");
    if (hours == 0) return days;
    return GeneralText("%0 %1").arg(days, CountText(hours, "%0 hour", "%0 hours"));
}

QString FormatSizeText(std::int64_t bytes) { return QString::fromStdString(FormatByteSize(bytes, 0)); }

int EstimateRemainingSeconds(std::int64_t seconds, std::int64_t bytes, std::int64_t changed,
                             std::int64_t processed) {
    // Worked example: 100,000,000 bytes over 20 s gives a speed of 5e6, and 1e9 bytes left give
    // 200 s. With zero seconds the speed is infinite and the result is 0; with zero bytes and
    // bytes left the quotient is infinite and the result is unknown.
    const double speed = static_cast<double>(bytes) / static_cast<double>(seconds);
    const double remaining = Difference(changed, processed) / speed;
    // NaN fails both comparisons; infinities and values beyond 32 bits fail
    // one. Inside the bounds the truncating conversion is defined.
    if (!(remaining > -2147483649.0 && remaining < 2147483648.0)) return kUnknownRemainingTime;
    return static_cast<int>(remaining);
}

std::optional<int> AddSampleAndEstimate(QList<ProgressSample>& samples, const ProgressSample& sample,
                                        std::int64_t changed, std::int64_t processed) {
    samples.append(sample);
    // The first estimate comes with the 15th append; takeFirst then leaves 14 samples for the next
    // update.
    if (samples.size() < kEstimateSampleCount) return std::nullopt;
    const ProgressSample first = samples.takeFirst();
    // secsTo counts whole seconds, so a window shorter than one second gives 0 and an infinite
    // speed.
    const std::int64_t seconds = first.time.secsTo(sample.time);
    const double bytes = Difference(sample.processed, first.processed);
    // A window whose byte difference does not fit 64 bits is no real
    // measurement; it reads as unknown rather than as an overflow.
    if (!(bytes > -9.2e18 && bytes < 9.2e18)) return kUnknownRemainingTime;
    return EstimateRemainingSeconds(seconds, static_cast<std::int64_t>(bytes), changed, processed);
}

int ProgressPercent(std::int64_t changed, std::int64_t processed) {
    // A non-positive changed size shows a full bar rather than dividing by zero.
    if (changed <= 0) return 100;
    // The 128-bit product cannot overflow; for example, processed 3 and changed 7 give 300 / 7 =
    // 42.
    const __int128 percent = static_cast<__int128>(processed) * 100 / changed;
    if (percent > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (percent < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(percent);
}

ProgressView MakeProgressView(int status, int pluginId, std::int64_t changed, std::int64_t processed,
                              const QDateTime& now, QList<ProgressSample>& samples) {
    ProgressView view;
    view.statusText = ProgressStatusText(status, pluginId);
    const QString sizeText =
        WizardText("Processed size: %0 of %1").arg(FormatSizeText(processed), FormatSizeText(changed));
    switch (status) {
    case BackupApi::kProgramStatusBackup:
    case BackupApi::kProgramStatusRestore: {
        view.busy = false;
        view.percent = ProgressPercent(changed, processed);
        view.processedSizeText = sizeText;
        // Only backup and restore updates add samples. The window's time still includes any
        // scanning or suspended updates in between, because the clock keeps running while those
        // add no sample.
        const std::optional<int> remaining = AddSampleAndEstimate(samples, {now, processed}, changed, processed);
        // There is no time line until the window is full, so the page keeps its previous
        // remaining-time text empty for the first 14 updates.
        if (remaining) view.remainingTimeText = WizardText("Time remaining: %0").arg(FormatRemainingTime(*remaining));
        break;
    }
    case BackupApi::kProgramStatusScanning:
        view.processedSizeText = sizeText;
        break;
    default:
        break;
    }
    return view;
}
