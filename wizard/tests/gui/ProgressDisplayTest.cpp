// The progress page's texts and the remaining-time estimate, as tables.

#include "wizard/ProgressDisplay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// The int64 extremes drive the overflow cases of the estimate and the percentage.
constexpr std::int64_t kMax = INT64_MAX;
constexpr std::int64_t kMin = INT64_MIN;

TEST(ProgressDisplayTest, FormatRemainingTime) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Below 10 s the text is "a few moments", and below a minute it is whole seconds. Above that,
    // at most two units show, each truncated, and the smaller one is dropped when it is zero.
    // Example: INT_MAX = 2147483647 s is 24855 days (2147472000 s) and 11647 s left over, which is
    // 3 hours and 847 s, so the text is "24855 days 3 hours".
    const Case cases[] = {
        {INT_MIN, "unknown"},
        {-1, "unknown"},
        {0, "a few moments"},
        {9, "a few moments"},
        {10, "10 seconds"},
        {45, "45 seconds"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {61, "1 minute"},
        {119, "1 minute"},
        {120, "2 minutes"},
        {3599, "59 minutes"},
        {3600, "1 hour"},
        {3659, "1 hour"},
        {3660, "1 hour 1 minute"},
        {3720, "1 hour 2 minutes"},
        {7200, "2 hours"},
        {86399, "23 hours 59 minutes"},
        {86400, "1 day"},
        {86400 + 3599, "1 day"},
        {86400 + 3600, "1 day 1 hour"},
        {2 * 86400 + 2 * 3600 + 59, "2 days 2 hours"},
        {INT_MAX, "24855 days 3 hours"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRemainingTime(c.seconds).toStdString(), c.text) << c.seconds;
    }
}

TEST(ProgressDisplayTest, EstimateRemainingSecondsCoversEveryQuotient) {
    struct Case {
        const char* name;
        std::int64_t seconds;
        std::int64_t bytes;
        std::int64_t changed;
        std::int64_t processed;
        int expected;
    };
    // The estimate is the bytes still left divided by bytes per second. Example "steady speed":
    // 1400 B / 14 s = 100 B/s, and 10000 − 5000 = 5000 B left, so 5000 / 100 = 50 s. "Truncated
    // toward zero": 1 B left at 2/3 B/s gives 1.5 s, shown as 1. A zero speed (5000/0) or 0/0 is
    // unknown, while an infinite speed (100 B in 0 s) gives 0. Negative speed or negative bytes
    // left give negative seconds rather than unknown, and any result beyond int is unknown.
    const Case cases[] = {
        {"steady speed", 14, 1400, 10000, 5000, 50},
        {"truncated toward zero", 3, 2, 10, 9, 1},
        {"nothing left", 14, 1400, 5000, 5000, 0},
        {"no progress over time (infinite)", 14, 0, 10000, 5000, kUnknownRemainingTime},
        {"no progress, nothing left (NaN)", 14, 0, 5000, 5000, kUnknownRemainingTime},
        {"progress within one second", 0, 100, 10000, 5000, 0},
        {"no time, no progress (NaN)", 0, 0, 10000, 5000, kUnknownRemainingTime},
        {"processed sum fell", 14, -1400, 10000, 5000, -50},
        {"more processed than changed", 14, 1400, 5000, 6000, -10},
        {"largest 32-bit result", 1, 1, INT_MAX, 0, INT_MAX},
        {"one beyond 32 bits", 1, 1, static_cast<std::int64_t>(INT_MAX) + 1, 0, kUnknownRemainingTime},
        {"far beyond 32 bits", 1, 1, kMax, 0, kUnknownRemainingTime},
        {"difference beyond 64 bits", 1, 1, kMax, kMin, kUnknownRemainingTime},
        {"negative beyond 64 bits", 1, 1, kMin, kMax, kUnknownRemainingTime},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EstimateRemainingSeconds(c.seconds, c.bytes, c.changed, c.processed), c.expected) << c.name;
    }
    // Every unknown reads as "unknown", never as a time.
    EXPECT_EQ(FormatRemainingTime(EstimateRemainingSeconds(14, 0, 10000, 5000)).toStdString(), "unknown");
    EXPECT_EQ(FormatRemainingTime(EstimateRemainingSeconds(0, 0, 10000, 5000)).toStdString(), "unknown");
    EXPECT_EQ(FormatRemainingTime(EstimateRemainingSeconds(0, 100, 10000, 5000)).toStdString(), "a few moments");
}

TEST(ProgressDisplayTest, EstimateStartsWithTheFifteenthSampleAndSlides) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
    QList<ProgressSample> samples;
    // The 14 samples before the fifteenth give no estimate; each is stored and the list grows to
    // 14.
    for (int i = 0; i < kEstimateSampleCount - 1; ++i) {
        EXPECT_FALSE(AddSampleAndEstimate(samples, {start.addSecs(i), 100LL * i}, 100000, 100LL * i)) << i;
    }
    EXPECT_EQ(samples.size(), 14);
    // 15th: 1400 bytes over 14 seconds, 100000 - 1400 left.
    std::optional<int> estimate = AddSampleAndEstimate(samples, {start.addSecs(14), 1400}, 100000, 1400);
    ASSERT_TRUE(estimate);
    // The fifteenth sample is measured against the first, at 0 bytes and 0 s, so 98600 B / 100 B/s
    // = 986. The first sample is then dropped, which keeps the list at 14 with the 100-byte sample
    // at its front.
    EXPECT_EQ(*estimate, (100000 - 1400) / 100);
    EXPECT_EQ(samples.size(), 14);
    EXPECT_EQ(samples.front().processed, 100);
    // The window slides: the oldest now is the second sample.
    estimate = AddSampleAndEstimate(samples, {start.addSecs(15), 1500 + 2800}, 100000, 4300);
    ASSERT_TRUE(estimate);
    // The window is now the 100-byte sample at 1 s and 4300 bytes at 15 s: 4200 B over 14 s is 300
    // B/s, and 95700 / 300 = 319.
    EXPECT_EQ(*estimate, static_cast<int>((100000 - 4300) / (4200.0 / 14)));
}

TEST(ProgressDisplayTest, ProgressPercent) {
    struct Case {
        std::int64_t changed;
        std::int64_t processed;
        int percent;
    };
    // A change of zero or less counts as fully done (100). Otherwise the result truncates (1 of 3
    // is 33) and is not capped at 100 (150 of 100 is 150). It saturates at the int limits, and
    // kMax/2 of kMax truncates to 49.
    const Case cases[] = {
        {0, 5, 100},      {-1, 5, 100},       {200, 50, 25},          {3, 1, 33},
        {3, 3, 100},      {100, 150, 150},    {kMax, kMax, 100},      {1, kMax, INT_MAX},
        {1, kMin, INT_MIN}, {kMax, kMax / 2, 49},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressPercent(c.changed, c.processed), c.percent) << c.changed << " " << c.processed;
    }
}

TEST(ProgressDisplayTest, StatusAndPluginTexts) {
    struct Case {
        int status;
        int plugin;
        const char* text;
    };
    // Only statuses 2–6 and 8–10 have a text; 0, 1, 7 and 11 give "". The plugin's data text fills
    // the gap, so plugin 9, whose text is empty, leaves "Backing up ...".
    const Case cases[] = {
        {2, 1, "Backing up files and folders..."},
        {2, 9, "Backing up ..."},
        {3, 8, "Restoring VMware virtual machines..."},
        {4, 1, "Synchronizing backup register..."},
        {5, 1, "Suspended"},
        {6, 1, "Failed"},
        {8, 15, "Scanning MySql databases..."},
        {9, 12, "Executing Oracle databases pre-backup script..."},
        {10, 10, "Executing Microsoft SQL databases post-backup script..."},
        {0, 1, ""},
        {1, 1, ""},
        {7, 1, ""},
        {11, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressStatusText(c.status, c.plugin).toStdString(), c.text) << c.status << "/" << c.plugin;
    }

    const char* const plugins[] = {
        "",                          "files and folders",         "system state",
        "Microsoft SQL databases",   "Microsoft Exchange stores", "removable media",
        "network shares",            "system state",              "VMware virtual machines",
        "",                          "Microsoft SQL databases",   "Microsoft SharePoint data",
        "Oracle databases",          "SIMS data",                 "Microsoft Hyper-V data",
        "MySql databases",           "",
    };
    // Plugin ids 0, 9 and 16, and any id outside 0–16 such as −1, have no text.
    for (int id = 0; id <= 16; ++id) EXPECT_EQ(PluginDataText(id).toStdString(), plugins[id]) << id;
    EXPECT_EQ(PluginDataText(-1).toStdString(), "");
}

TEST(ProgressDisplayTest, FormatSizeText) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"}, {512, "512 B"}, {1000, "1000 B"}, {1536, "1.50 KB"}, {5000000, "4.77 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(ProgressDisplayTest, ViewPerStatus) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
    QList<ProgressSample> samples;

    ProgressView backup = MakeProgressView(2, 1, 1536, 512, now, samples);
    EXPECT_EQ(backup.statusText.toStdString(), "Backing up files and folders...");
    EXPECT_FALSE(backup.busy);
    // A backup view takes a sample and shows sizes; 512 of 1536 is 33 %. A single sample is too
    // few for a time line.
    EXPECT_EQ(backup.percent, 33);
    EXPECT_EQ(backup.processedSizeText.toStdString(), "Processed size: 512 B of 1.50 KB");
    EXPECT_TRUE(backup.remainingTimeText.isEmpty());
    EXPECT_EQ(samples.size(), 1);

    ProgressView restore = MakeProgressView(3, 0, 0, 0, now, samples);
    EXPECT_FALSE(restore.busy);
    EXPECT_EQ(restore.percent, 100);
    EXPECT_EQ(samples.size(), 2);

    // Scanning shows the busy indicator and sizes, but takes no sample. The whole value 1024
    // prints as "1 KB", with no decimals.
    ProgressView scanning = MakeProgressView(8, 6, 2048, 1024, now, samples);
    EXPECT_EQ(scanning.statusText.toStdString(), "Scanning network shares...");
    EXPECT_TRUE(scanning.busy);
    EXPECT_EQ(scanning.processedSizeText.toStdString(), "Processed size: 1 KB of 2 KB");
    EXPECT_TRUE(scanning.remainingTimeText.isEmpty());
    EXPECT_EQ(samples.size(), 2) << "scanning takes no sample";

    // Every status other than backup, restore and scanning is busy, with no size or time line and
    // no sample.
    for (int status : {0, 1, 4, 5, 6, 7, 9, 10}) {
        ProgressView other = MakeProgressView(status, 1, 2048, 1024, now, samples);
        EXPECT_TRUE(other.busy) << status;
        EXPECT_TRUE(other.processedSizeText.isEmpty()) << status;
        EXPECT_TRUE(other.remainingTimeText.isEmpty()) << status;
    }
    EXPECT_EQ(samples.size(), 2);

    // From the 15th backup update on, the time line appears.
    for (int i = 0; i < 12; ++i) MakeProgressView(2, 1, 100000, 0, now.addSecs(i), samples);
    // The two earlier samples plus 12 make 14, so this call is the fifteenth. About 50000 bytes in
    // about 100 s is near 500 B/s, and with 50000 bytes left that gives about 100 s, shown as "1
    // minute".
    ProgressView fifteenth = MakeProgressView(2, 1, 100000, 50000, now.addSecs(100), samples);
    EXPECT_EQ(fifteenth.remainingTimeText.toStdString(), "Time remaining: 1 minute");
}

}  // namespace
