/*
 * Table-driven checks of four functions that turn an int bit set into words: week days, month
 * days, weeks of the month and months. Bit 0 gives the first word of each list. A set with no bit
 * the function knows gives an empty string. Each case names the function, the set and the exact
 * text expected.
 */
#include "OpenBackupApi/model/CalendarText.h"

#include <climits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace BackupApi {
namespace {

struct CalendarCase {
    const char* name;
    // A function pointer lets one table cover all four functions.
    std::string (*function)(int);
    int set;
    const char* text;
};

// Names the case in test lists (rather than its bytes, which change per run).
void PrintTo(const CalendarCase& c, std::ostream* out) { *out << c.name; }

class CalendarTextTest : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarTextTest, GivesTheWordsOfTheSetBits) {
    const CalendarCase& c = GetParam();
    EXPECT_EQ(c.text, c.function(c.set));
}

// Worked cases: 21 is bits 0, 2 and 4, which reads as "mon wed fri". WeekAll's 127 gives "all",
// but 255 and -1 spell the days out. For month days, bit 31 (INT_MIN) reads "last", so 0x80004001
// (bits 0, 14 and 31) gives "1 15 last". For weeks, 18 is bits 1 and 4, which reads as "2 last".
const CalendarCase kCases[] = {
    {"WeekNone", WeekDaysText, 0, ""},
    {"WeekAll", WeekDaysText, 127, "all"},
    {"WeekSunday", WeekDaysText, 64, "sun"},
    {"WeekMonday", WeekDaysText, 1, "mon"},
    {"WeekMonWedFri", WeekDaysText, 21, "mon wed fri"},
    // Every day plus a bit beyond Sunday is not exactly 127.
    {"WeekAllPlusHighBit", WeekDaysText, 255, "mon tue wed thu fri sat sun"},
    {"WeekHighBitsOnly", WeekDaysText, 128 | 1024, ""},
    {"WeekNegative", WeekDaysText, -1, "mon tue wed thu fri sat sun"},
    {"MonthDayNone", MonthDaysText, 0, ""},
    {"MonthDayFirst", MonthDaysText, 1, "1"},
    {"MonthDay31st", MonthDaysText, 1 << 30, "31"},
    {"MonthDayLastOnly", MonthDaysText, INT_MIN, "last"},
    {"MonthDayFirstFifteenthLast", MonthDaysText, static_cast<int>(0x80004001u), "1 15 last"},
    {"MonthDayAll", MonthDaysText, -1,
     "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 last"},
    {"WeeksNone", MonthWeeksText, 0, ""},
    {"WeeksSecondAndLast", MonthWeeksText, 18, "2 last"},
    {"WeeksAll", MonthWeeksText, 31, "1 2 3 4 last"},
    {"WeeksHighBitsIgnored", MonthWeeksText, 31 | 32 | 1 << 30, "1 2 3 4 last"},
    {"WeeksNegative", MonthWeeksText, -1, "1 2 3 4 last"},
    {"MonthsNone", MonthsText, 0, ""},
    {"MonthsJanuary", MonthsText, 1, "jan"},
    {"MonthsDecember", MonthsText, 1 << 11, "dec"},
    {"MonthsAll", MonthsText, 0xfff, "jan feb mar apr may jun jul aug sep oct nov dec"},
    {"MonthsHighBitsIgnored", MonthsText, 0x1000 | 0x3, "jan feb"},
};

// Each case's name becomes its test name, so names must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Sets, CalendarTextTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CalendarCase>& info) { return info.param.name; });

}  // namespace
}  // namespace BackupApi
