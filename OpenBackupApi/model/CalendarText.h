#pragma once
// Short text forms of the calendar sets of a schedule: week days, days of
// the month, weeks of the month and months. Each text is a list of words
// separated by single blanks, with no blank at either end; an empty set gives
// the empty text. Pure functions; any thread.

#include <string>

namespace BackupApi {

// Bit 0 Monday ... bit 6 Sunday: "mon" ... "sun"; exactly 127 gives "all".
// Bits above 6 are ignored.
std::string WeekDaysText(int days);
// Bit n (0 to 30) gives the number n + 1; bit 31 gives "last".
std::string MonthDaysText(int days);
// Bit n (0 to 3) gives the number n + 1; bit 4 gives "last". Higher bits
// are ignored.
std::string MonthWeeksText(int weeks);
// Bit 0 January ... bit 11 December: "jan" ... "dec". Higher bits are
// ignored.
std::string MonthsText(int months);

}  // namespace BackupApi
