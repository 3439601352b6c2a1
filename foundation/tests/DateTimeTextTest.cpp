/*
 * Checks date and time formatting and parsing against one fixed instant, in UTC and in a central
 * European zone given as a POSIX TZ rule. The fixture sets TZ to UTC before each test and restores
 * the process's own zone after it, calling tzset() each time so the C library rereads the
 * variable; UseZone switches zones within a test. The cases cover compact and relative times,
 * fixed formats, durations, strict parsing, conversions between seconds and calendar fields, and
 * day and offset arithmetic across daylight saving.
 */
#include "foundation/DateTimeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "foundation/Exception.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/ScopedEnv.h"

using testsupport::ExpectInvalidArgument;

namespace {

// 2024-03-05 09:07:03 UTC, a Tuesday.
const std::int64_t kNow = 1709629623;
const std::int64_t kDay = 86400;

// Central European time with its daylight-saving rules, written as a POSIX
// rule so that no zone database is needed.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Runs each test in a chosen time zone and restores the process's own.
class DateTimeTextTest : public ::testing::Test {
protected:
    // tzset() must follow the change of TZ because the C library's local-time conversions need not
    // reread the variable on their own.
    void SetUp() override {
        zone_.emplace("TZ", "UTC");
        tzset();
    }
    void TearDown() override {
        // Destroying the ScopedEnv puts the earlier TZ back first, so the tzset() that follows
        // loads the process's own zone; reversed, the test's zone would stay active.
        zone_.reset();
        tzset();
    }
    // setenv overwrites TZ directly, while the ScopedEnv held in zone_ still puts the earlier
    // value back at teardown.
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
private:
    std::optional<testsupport::ScopedEnv> zone_;  // reset before tzset()
};

TEST_F(DateTimeTextTest, CompactTimeChoosesItsFormByAge) {
    struct Case {
        std::int64_t t;
        const char* text;
    };
    // Within a day either side the time of day is shown; a day or more back, or more than a day
    // ahead, gives day and month, up to 179 days back, and from 180 days back month and year.
    const Case cases[] = {
        {kNow + 2 * kDay, "07 Mar"},
        {kNow + kDay, "09:07:03"},  // up to a day ahead: time of day
        {kNow - 23 * 3600, "10:07:03"},
        {kNow - kDay, "04 Mar"},
        {kNow - 2 * kDay, "03 Mar"},
        {kNow - 179 * kDay, "08 Sep"},
        {kNow - 180 * kDay, "Sep 2023"},
        {kNow - 200 * kDay, "Aug 2023"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatCompactTime(c.t, kNow)) << c.t - kNow;

    // In this zone the same instant is UTC+1 in March and reads one hour later, so the local zone
    // is used.
    UseZone(kCentralEurope);
    EXPECT_EQ("10:07:03", FormatCompactTime(kNow, kNow));
}

TEST_F(DateTimeTextTest, TimeSinceShowsDaysAndHours) {
    struct Case {
        std::int64_t t;
        const char* text;
    };
    // Future times give n/a, under a day back the time of day, then days and hours below 28 days,
    // and from 28 days only the days with a trailing blank.
    const Case cases[] = {
        {kNow + 10, "n/a"},
        {kNow, "09:07:03"},
        {kNow - 3600, "08:07:03"},
        {kNow - kDay, "1d 0h"},
        {kNow - 3 * kDay - 5 * 3600 - 10, "3d 5h"},
        {kNow - 28 * kDay + 1, "27d 23h"},
        {kNow - 28 * kDay, "28d "},
        {kNow - 45 * kDay, "45d "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatTimeSince(c.t, kNow)) << c.t - kNow;
}

TEST_F(DateTimeTextTest, TimestampAndFixedFormats) {
    EXPECT_EQ("05-Mar-2024 09:07:03", FormatTimestamp(kNow));
    // Negative times give an error text instead of a formatted date.
    EXPECT_EQ("Cannot convert dates prior to Jan 1, 1970", FormatTimestamp(-1));
    EXPECT_EQ("05/03/2024", FormatDateUtc(kNow));
    EXPECT_EQ("Tue 2024-03-05 09:07:03", FormatTimeUtc(kNow, "%a %Y-%m-%d %H:%M:%S"));
    EXPECT_EQ("", FormatTimeUtc(kNow, ""));
    // A text longer than a small fixed buffer comes out whole.
    std::string longFormat;
    for (int i = 0; i < 20; ++i) longFormat += "%Y-%m-%d ";
    // Each %Y-%m-%d plus blank expands to 11 characters, and 20 repeats give 220.
    EXPECT_EQ(220u, FormatTimeUtc(kNow, longFormat).size());

    UseZone(kCentralEurope);
    EXPECT_EQ("05-Mar-2024 10:07:03", FormatTimestamp(kNow));
    EXPECT_EQ("10:07:03", FormatLocalTime(kNow, "%H:%M:%S"));
    EXPECT_EQ("01/07/2024 12:00", FormatLocalTime(1719828000, "%d/%m/%Y %H:%M"));  // summer time
    EXPECT_EQ("05/03/2024", FormatDateUtc(kNow - 9 * 3600 - 7 * 60 - 3));  // UTC date, not local
}

TEST_F(DateTimeTextTest, DurationText) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Units are cut, not rounded (59.9 gives 59s), and a zero lowest part is left out with its
    // blank kept, so 60 gives "1m " and 3600 gives "1h 0m "; anything below one second, negatives
    // and negative infinity give "< 1s".
    const Case cases[] = {
        {0, "< 1s"},
        {0.5, "< 1s"},
        {-5, "< 1s"},
        {1, "1s"},
        {59.9, "59s"},
        {60, "1m "},
        {61, "1m 1s"},
        {3600, "1h 0m "},
        {3661, "1h 1m 1s"},
        {86400, "1d 0h 0m "},
        {90061, "1d 1h 1m 1s"},
        {-std::numeric_limits<double>::infinity(), "< 1s"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatDurationText(c.seconds)) << c.seconds;

    // NaN, positive infinity and values too large to express are rejected rather than converted.
    ExpectInvalidArgument([] { FormatDurationText(std::nan("")); }, nullptr, "NaN");
    ExpectInvalidArgument([] { FormatDurationText(std::numeric_limits<double>::infinity()); }, nullptr, "infinity");
    ExpectInvalidArgument([] { FormatDurationText(1e300); }, nullptr, "1e300");
}

TEST_F(DateTimeTextTest, ParseTimeUtc) {
    struct Case {
        const char* text;
        std::int64_t t;
    };
    // Months may be numbers or English abbreviations and fields need no leading zeros; 2024-02-29
    // is 19782 days after the epoch, and 19782 * 86400 = 1709164800.
    const Case cases[] = {
        {"2024-03-05 09:07:03", kNow},
        {"2024-03-05 09:07:03.750", kNow},  // fractions of a second are dropped
        {"2024-Mar-05 09:07:03", kNow},
        {"2024-3-5 9:7:3", kNow},
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2024-02-29 00:00:00", 1709164800},
    };
    for (const Case& c : cases) EXPECT_EQ(c.t, ParseTimeUtc(c.text)) << c.text;

    // Each text fails for one reason: a missing or extra part, a T separator, a bare trailing
    // point, a two-digit year, a month or a day out of range for its month and year, an unknown
    // month name, or a year before 1400.
    const char* const malformed[] = {
        "",
        "2024-03-05",
        "2024-03-05T09:07:03",
        "2024-03-05 09:07",
        "2024-03-05 09:07:03 trailing",
        "2024-03-05 09:07:03.",
        "24-03-05 09:07:03",
        "2024-13-01 00:00:00",
        "2024-00-01 00:00:00",
        "2023-02-29 00:00:00",
        "2024-04-31 00:00:00",
        "2024-Foo-01 00:00:00",
        "1399-12-31 00:00:00",
    };
    for (const char* text : malformed) {
        ExpectInvalidArgument([&] { ParseTimeUtc(text); }, nullptr, text);
    }
}

TEST_F(DateTimeTextTest, LocalConversions) {
    UseZone(kCentralEurope);
    // Local 10:07:03 in March is UTC+1 and parses back to kNow, July is UTC+2, and UtcAsLocal
    // shifts the other way to kNow - 3600.
    EXPECT_EQ(kNow, ParseLocalTime("2024-03-05 10:07:03"));       // winter, UTC+1
    EXPECT_EQ(1719828000, ParseLocalTime("2024-07-01 12:00:00"));  // summer, UTC+2
    EXPECT_EQ(kNow - 3600, UtcAsLocal(kNow));

    const std::tm local = ToTmLocal(kNow);
    EXPECT_EQ(DateTimeParts(2024, 3, 5, 10, 7, 3), ToDateTimeParts(local));
    EXPECT_EQ(kNow, MakeTimeLocal(local));
    EXPECT_EQ(kNow, MakeTimeLocal(FromDateTimeParts(DateTimeParts(2024, 3, 5, 10, 7, 3))));
    EXPECT_EQ(DateTimeParts(2024, 3, 5, 9, 7, 3), ToDateTimeParts(ToTmUtc(kNow)));
    EXPECT_EQ(kNow, MakeTimeUtc(ToTmUtc(kNow)));

    // FromDateTimeParts fills only the six date and time fields; weekday and day of year stay 0,
    // and tm_isdst is -1 so mktime works out daylight saving itself.
    const std::tm fields = FromDateTimeParts(DateTimeParts(2024, 3, 5, 10, 7, 3));
    EXPECT_EQ(0, fields.tm_wday);
    EXPECT_EQ(0, fields.tm_yday);
    EXPECT_EQ(-1, fields.tm_isdst);
    EXPECT_EQ(DateTimeParts(), DateTimeParts(0, 0, 0, 0, 0, 0));
    EXPECT_NE(DateTimeParts(), DateTimeParts(0, 0, 0, 0, 0, 1));

    // Times before the epoch and beyond what the calendar fields can hold are rejected.
    ExpectInvalidArgument([] { ToTmLocal(-1); }, nullptr, "before 1970");
    ExpectInvalidArgument([] { ToTmUtc(std::numeric_limits<std::int64_t>::max()); }, nullptr, "beyond the calendar");
}

TEST_F(DateTimeTextTest, DaysBetweenCountsLocalCalendarDays) {
    // Days are counted between calendar dates, not in 86400-second steps, so one second before
    // midnight already counts as the day before; a second time of 0 gives 0.
    EXPECT_EQ(0, DaysBetween(kNow, 0));
    EXPECT_EQ(0, DaysBetween(kNow, kNow - 9 * 3600));  // same day
    EXPECT_EQ(1, DaysBetween(kNow, kNow - 9 * 3600 - 7 * 60 - 4));  // 23:59:59 the day before
    EXPECT_EQ(-3, DaysBetween(kNow - 3 * kDay, kNow));

    // Daylight saving begins on 2024-03-31: that local day has 23 hours.
    UseZone(kCentralEurope);
    const std::int64_t march30Noon = 1711800000;
    const std::int64_t april2Noon = 1712059200;
    // The count follows the local dates, three days in both directions, although March 31 is one
    // hour short.
    EXPECT_EQ(3, DaysBetween(april2Noon, march30Noon));
    EXPECT_EQ(-3, DaysBetween(march30Noon, april2Noon));
}

TEST_F(DateTimeTextTest, UtcOffsetHoursIncludesDaylightSaving) {
    struct Case {
        const char* zone;
        std::int64_t now;
        std::int64_t hours;
    };
    const Case cases[] = {
        {"UTC", kNow, 0},
        {kCentralEurope, kNow, 1},
        {kCentralEurope, 1719828000, 2},
        {"EST5EDT,M3.2.0,M11.1.0", 1719828000, -4},
    };
    // Each case switches zone first; the offset includes daylight saving, so CET gives 1 in March
    // and 2 in July, and US Eastern gives -4 in July.
    for (const Case& c : cases) {
        UseZone(c.zone);
        EXPECT_EQ(c.hours, UtcOffsetHours(c.now)) << c.zone << " at " << c.now;
    }
    // Now() is compared with time(nullptr), allowing one second for a clock tick between the two
    // calls.
    const std::int64_t before = Now();
    EXPECT_LE(std::abs(before - static_cast<std::int64_t>(std::time(nullptr))), 1);
}

}  // namespace
