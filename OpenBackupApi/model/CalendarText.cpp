#include "OpenBackupApi/model/CalendarText.h"

#include <cstdint>

#include "foundation/TextConversion.h"

namespace BackupApi {
namespace {

constexpr int kEveryDay = 127;
constexpr int kLastMonthDayBit = 31;
constexpr int kLastWeekBit = 4;

// Appends a word, with one blank before it unless the text is still empty.
void AppendWord(std::string& text, const std::string& word) {
    if (!text.empty()) text += ' ';
    text += word;
}

// The words of the set bits among the first `count` bits, in bit order.
std::string WordsOfBits(int set, const char* const* words, int count) {
    const std::uint32_t bits = static_cast<std::uint32_t>(set);
    std::string text;
    for (int bit = 0; bit < count; ++bit) {
        if (bits & (1u << bit)) AppendWord(text, words[bit]);
    }
    return text;
}

// Numbers bit + 1 for the set bits among the first `count` bits, then "last"
// when `lastBit` is set.
std::string NumbersOfBits(int set, int count, int lastBit) {
    const std::uint32_t bits = static_cast<std::uint32_t>(set);
    std::string text;
    for (int bit = 0; bit < count; ++bit) {
        if (bits & (1u << bit)) AppendWord(text, IntToString(bit + 1));
    }
    if (bits & (1u << lastBit)) AppendWord(text, "last");
    return text;
}

}  // namespace

std::string WeekDaysText(int days) {
    static const char* const kWords[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    if (days == kEveryDay) return "all";
    return WordsOfBits(days, kWords, 7);
}

std::string MonthDaysText(int days) { return NumbersOfBits(days, kLastMonthDayBit, kLastMonthDayBit); }

std::string MonthWeeksText(int weeks) { return NumbersOfBits(weeks, kLastWeekBit, kLastWeekBit); }

std::string MonthsText(int months) {
    static const char* const kWords[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    return WordsOfBits(months, kWords, 12);
}

}  // namespace BackupApi
