/*
 * Tests ParseSchedule, which turns a text of four blank-separated fields into a ScheduleSpec:
 * minutes, hours, a day of the month and a weekday, with any later fields ignored. A field takes a
 * number, '*', 'L' or a '/' step, and ParseScheduleField is also tested alone for what it writes.
 * A field that is no number fails with boost::bad_lexical_cast. Range and combination errors throw
 * InvalidArgumentException with code 105, checked in the order hours, minutes, days. Helpers build
 * the expected ScheduleDays, and the last tests check default values and that random text ends in
 * a result or one of the two errors.
 */
#include "config/ScheduleText.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <locale>
#include <random>
#include <string>

#include "foundation/Exception.h"

namespace {

// Day-of-month bits count from 0 for day 1, so day 28 is bit 27 and 'L' is bit 31.
ScheduleDays MonthDays(std::initializer_list<std::size_t> bits) {
    ScheduleDays days(ScheduleDays::kMonthDays);
    for (std::size_t bit : bits) days.monthDays.set(bit);
    return days;
}

// Sets every bit of weeks, as a parsed plain weekday does.
ScheduleDays Weekly(int weekday) {
    ScheduleDays days(ScheduleDays::kWeekly);
    days.weekday = weekday;
    days.weeks.set();
    return days;
}

ScheduleDays EveryDay() {
    ScheduleDays days(ScheduleDays::kMonthDays);
    days.monthDays.set();
    return days;
}

TEST(ScheduleTextTest, TextsParseIntoTimeAndDays) {
    struct Case {
        const char* text;
        ScheduleRange hours;
        ScheduleRange minutes;
        ScheduleDays days;
    };
    const Case cases[] = {
        {"0 12 * *", {12, 0, 23, 0}, {0, 0, 59, 0}, EveryDay()},
        {"*/15 * * *", {0, 0, 23, 1}, {0, 0, 59, 15}, EveryDay()},
        {"59 23 L *", {23, 0, 23, 0}, {59, 0, 59, 0}, MonthDays({31})},
        {"5 0 28 *", {0, 0, 23, 0}, {5, 0, 59, 0}, MonthDays({27})},
        {"5 1 1 *", {1, 0, 23, 0}, {5, 0, 59, 0}, MonthDays({0})},
        {"30 6 * 3", {6, 0, 23, 0}, {30, 0, 59, 0}, Weekly(3)},
        {"\t30  6\n* 7 ignored fifth", {6, 0, 23, 0}, {30, 0, 59, 0}, Weekly(7)},
        {"*/ */-2 * *", {0, 0, 23, -2}, {0, 0, 59, 1}, EveryDay()},  // empty step: as if no "/"
        {"+7 -0 * *", {0, 0, 23, 0}, {7, 0, 59, 0}, EveryDay()},
        {"*/-1 */1 * *", {0, 0, 23, 1}, {0, 0, 59, -1}, EveryDay()},  // a given step of -1 is kept
        {"0 */-1 * *", {0, 0, 23, -1}, {0, 0, 59, 0}, EveryDay()},
    };
    for (const Case& c : cases) {
        const ScheduleSpec spec = ParseSchedule(c.text);
        EXPECT_EQ(spec.time.hours, c.hours) << c.text;
        EXPECT_EQ(spec.time.minutes, c.minutes) << c.text;
        EXPECT_EQ(spec.days, c.days) << c.text;
        // Every parsed text allows all months, whereas a default ScheduleSpec allows none.
        EXPECT_TRUE(spec.months.months.all()) << c.text;
    }
}

TEST(ScheduleTextTest, BadFieldsGiveTheirMessages) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Fewer than four fields, blanks alone included, give this message.
    const char* const kShort = "Scheduling should be set in cron-like format (Minutes Hours DayOfWeek DayOfMonth)";
    const Case cases[] = {
        {"", kShort},
        {"0 12 *", kShort},
        {"   ", kShort},
        {"0 24 * *", "Invalid hour format"},
        {"0 -1 * *", "Invalid hour format"},
        {"0 L * *", "Invalid hour format"},
        {"60 0 * *", "Invalid minutes format"},
        {"L 0 * *", "Invalid minutes format"},
        {"*/0 0 * *", "Invalid step value"},
        {"0 */0 * *", "Invalid step value"},
        {"5/2 0 * *", "Invalid scheduling format"},
        {"0 L/x * *", "Invalid scheduling format"},
        {"0 0 29 *", "Bad settings of days"},
        {"0 0 0 *", "Bad settings of days"},
        {"0 0 * 8", "Bad settings of days"},
        {"0 0 * 0", "Bad settings of days"},
        {"0 0 * L", "Bad settings of days"},
        {"0 0 1 2", "Bad settings of days"},
        {"0 0 */2 *", "Bad settings of days"},
        {"0 0 * */2", "Bad settings of days"},
        {"0 0 5 -1", "Bad settings of days"},
        {"0 0 -1 *", "Bad settings of days"},
        // The first error in the order hours, minutes, days.
        {"60 24 29 *", "Invalid hour format"},
        {"60 0 29 *", "Invalid minutes format"},
    };
    for (const Case& c : cases) {
        try {
            ParseSchedule(c.text);
            ADD_FAILURE() << "no error for \"" << c.text << "\"";
        } catch (const InvalidArgumentException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
            // All these messages share the exception code 105.
            EXPECT_EQ(e.GetCode(), 105);
        }
    }
}

// Digits grouped with a thousands separator, as some locales write numbers.
struct GroupedDigits : std::numpunct<char> {
    // Three-digit groups separated by ','; installed as the global locale to show that fields are
    // not read with it.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return ','; }
};

class ScopedGlobalLocale {
public:
    // std::locale::global returns the old locale, which is kept and put back on destruction so
    // later tests see it.
    explicit ScopedGlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
    ~ScopedGlobalLocale() { std::locale::global(previous_); }

private:
    std::locale previous_;
};

// A field that is no number fails with the conversion's own error, before
// any range test, whatever the global locale says of digit grouping.
TEST(ScheduleTextTest, FieldsThatAreNoNumbersFailInTheConversion) {
    const char* const texts[] = {"x 0 * *",   "0 1.5 * *",         "0 0 ** *",  "0 0 * 3x", "*/a 0 * *",
                                 "0 99999999999 * *", "0 0x1 * *", "0 - * *",   "0 + * *",  "0 0,001 * *",
                                 "0 2147483648 * *",  "0 0 * \xef\xbc\x93"};
    for (const char* text : texts) {
        EXPECT_THROW(ParseSchedule(text), boost::bad_lexical_cast) << text;
    }
    // The locale takes ownership of the new facet and deletes it with the locale.
    ScopedGlobalLocale grouped(std::locale(std::locale::classic(), new GroupedDigits));
    for (const char* text : texts) {
        EXPECT_THROW(ParseSchedule(text), boost::bad_lexical_cast) << "grouping locale: " << text;
    }
    // The 32-bit bounds themselves are numbers (and then out of range).
    EXPECT_THROW(ParseSchedule("0 -2147483648 * *"), InvalidArgumentException);
    EXPECT_THROW(ParseSchedule("0 2147483647 * *"), InvalidArgumentException);
}

TEST(ScheduleTextTest, FieldWritesOnlyWhatItDetermines) {
    std::int32_t value = -1, step = -1;
    bool any = true;
    // A number sets value and clears any but leaves step as it was, here -1.
    ParseScheduleField("7", value, step, any);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(step, -1);
    EXPECT_FALSE(any);

    value = -1;
    // '*' sets any and leaves value and step untouched, so their earlier contents remain.
    ParseScheduleField("*", value, step, any);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(step, -1);
    EXPECT_TRUE(any);

    ParseScheduleField("L", value, step, any);
    // 'L' stores the kScheduleLastDay marker in value.
    EXPECT_EQ(value, kScheduleLastDay);
}

TEST(ScheduleTextTest, ValueTypesStartEmpty) {
    const ScheduleSpec spec;
    EXPECT_TRUE(spec.months.months.none());
    EXPECT_EQ(spec.days, ScheduleDays(ScheduleDays::kMonthDays));
    EXPECT_EQ(spec.time, ScheduleTime());
    EXPECT_EQ(ScheduleTime(3, 4).hours, ScheduleRange(3, 0, 23, 0));
    // The kind alone makes two otherwise empty ScheduleDays differ.
    EXPECT_NE(ScheduleDays(ScheduleDays::kWeekly), ScheduleDays(ScheduleDays::kMonthDays));
}

// Random texts of schedule characters end in a result or a clean error.
TEST(ScheduleTextTest, JunkNeverCrashes) {
    std::mt19937 random(7);
    // The alphabet holds every character the grammar uses plus 'x', so random texts reach both
    // kinds of error.
    const std::string alphabet = "0123456789*/L- \t+x";
    for (int i = 0; i < 2000; ++i) {
        std::string text(random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        try {
            // Only the two expected exception types are caught; any other exception, or a crash,
            // fails the test.
            ParseSchedule(text);
        } catch (const InvalidArgumentException&) {
        } catch (const boost::bad_lexical_cast&) {
        }
    }
}

}  // namespace
