/*
 * Converts between epoch seconds, calendar fields and texts, in UTC and in the local zone. Local
 * conversion runs through localtime_r and mktime, UTC conversion through gmtime_r and timegm.
 * Their failures and parse errors are raised through ThrowInvalidArgument. Texts come from
 * FormatFields with the classic locale, so month names are English. ParseTimeUtc does its own
 * calendar arithmetic with DaysFromCivil and does not consult the zone.
 */
#include "foundation/DateTimeText.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>

#include "foundation/Exception.h"
#include "foundation/NumberScan.h"

namespace {

const std::int64_t kDay = 86400;

[[noreturn]] void ThrowTimeError(const char* text) { ThrowInvalidArgument(MessageStream::Create() << text); }

std::tm Blank() {
    // Value-initialized, so every field starts at zero before the library fills it.
    std::tm fields{};
    return fields;
}

// Calendar fields of t in the local zone, without the 1970 rule.
std::tm LocalFields(std::int64_t t) {
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm fields = Blank();
    // Negative times pass here; only ToTmLocal rejects times before 1970.
    if (localtime_r(&value, &fields) == nullptr) ThrowTimeError("Time is out of range");
    return fields;
}

// mktime on a copy. mktime's -1 is also a valid time, so success is told by
// the weekday, which mktime always fills in.
std::int64_t LocalToTime(std::tm fields) {
    fields.tm_wday = -1;
    // mktime also normalizes out-of-range fields, carrying a minute of 60 into the next hour.
    const std::time_t t = mktime(&fields);
    if (t == static_cast<std::time_t>(-1) && fields.tm_wday == -1) {
        ThrowTimeError("Time cannot be represented in local time");
    }
    return t;
}

// strftime conversions through the classic locale, of any length.
std::string FormatFields(const std::tm& fields, const char* format) {
    std::ostringstream out;
    // The classic locale makes %b give English abbreviations whatever the process locale is.
    out.imbue(std::locale::classic());
    out << std::put_time(&fields, format);
    return out.str();
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day ends each year, and January and February
    // belong to the year before. For 1970-01-01: y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; ParseTimeUtc checks the month before calling.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// A small cursor over the text of ParseTimeUtc.
class TimeTextReader {
public:
    // Keeps a reference to the text, which must outlive the reader. Number advances past the
    // digits it read even when too few were found, which ends the parse anyway.
    explicit TimeTextReader(const std::string& text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // A run of minDigits to maxDigits decimal digits.
    bool Number(std::size_t minDigits, std::size_t maxDigits, int& value) {
        IntegerRules rules = kLeadingDigits;
        rules.maxDigits = maxDigits;
        // maxDigits ends the scan, so in a five-digit year the fifth digit fails the following
        // Take('-').
        const IntegerScan scan = ScanInteger(Rest(), rules);
        pos_ += scan.end;
        value = static_cast<int>(scan.magnitude);  // a few digits: no overflow
        return scan.digitCount >= minDigits;
    }
    // A month as a number or an English three-letter abbreviation.
    bool Month(int& month) {
        // A number is tried first; only then are three letters folded to lower case and compared,
        // so "Mar" and "MAR" both give 3.
        if (Number(1, 2, month)) return true;
        static const char* const kNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};
        if (pos_ + 3 > text_.size()) return false;
        std::string name = text_.substr(pos_, 3);
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        for (int i = 0; i < 12; ++i) {
            if (name == kNames[i]) {
                month = i + 1;
                pos_ += 3;
                return true;
            }
        }
        return false;
    }
    void SkipDigits() { pos_ += ScanInteger(Rest(), kLeadingDigits).end; }

private:
    std::string_view Rest() const { return std::string_view(text_).substr(pos_); }

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

// DateTimeParts ------------------------------------------------------------

DateTimeParts::DateTimeParts() : year(0), month(0), day(0), hour(0), minute(0), second(0) {}

DateTimeParts::DateTimeParts(int year_, int month_, int day_, int hour_, int minute_, int second_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_) {}

bool DateTimeParts::operator==(const DateTimeParts& other) const {
    return year == other.year && month == other.month && day == other.day && hour == other.hour &&
           minute == other.minute && second == other.second;
}

// Texts by age ---------------------------------------------------------------

std::string FormatCompactTime(std::int64_t t) { return FormatCompactTime(t, Now()); }

std::string FormatCompactTime(std::int64_t t, std::int64_t now) {
    const std::tm fields = ToTmLocal(t);
    // A time more than a day ahead shows its date, and within a day either way its clock time. Up
    // to 180 days back (15552000 seconds) it shows the date again, and older times show month and
    // year.
    if (t > now + kDay) return FormatFields(fields, "%d %b");
    if (t > now - kDay) return FormatFields(fields, "%H:%M:%S");
    if (t > now - 15552000) return FormatFields(fields, "%d %b");
    return FormatFields(fields, "%b %Y");
}

std::string FormatTimeSince(std::int64_t t) { return FormatTimeSince(t, Now()); }

std::string FormatTimeSince(std::int64_t t, std::int64_t now) {
    if (t > now) return "n/a";
    // An age of a day or more shows whole days and hours: 90000 seconds gives "1d 1h". From 28
    // days (2419200 seconds) on it shows only the days, followed by a blank.
    if (t > now - kDay) return FormatFields(ToTmLocal(t), "%H:%M:%S");
    const std::int64_t age = now - t;
    const std::int64_t days = age / kDay;
    const std::int64_t hours = (age % kDay) / 3600;
    if (t > now - 2419200) return std::to_string(days) + "d " + std::to_string(hours) + "h";
    return std::to_string(days) + "d ";
}

std::string FormatTimestamp(std::int64_t t) {
    try {
        // A time that cannot be converted, such as a negative one that ToTmLocal rejects, returns
        // the exception's what() text in place of a timestamp.
        return FormatFields(ToTmLocal(t), "%d-%b-%Y %H:%M:%S");
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Durations --------------------------------------------------------------------

std::string FormatDurationText(double seconds) {
    // 9.2e18 lies below 2^63, so the casts below fit int64. NaN fails every comparison, so it
    // needs its own test.
    if (std::isnan(seconds) || seconds >= 9.2e18) ThrowTimeError("Duration is out of range");
    if (seconds < 1) return "< 1s";
    // 3725.5 seconds gives s 3725, m 62, h 1 and d 0, and so "1h 2m 5s". A zero minute part is
    // still written once h is set, so 3600 gives "1h 0m ".
    const std::int64_t s = static_cast<std::int64_t>(seconds);
    const std::int64_t m = static_cast<std::int64_t>(seconds / 60);
    const std::int64_t h = m / 60;
    const std::int64_t d = h / 24;
    std::string text;
    if (d > 0) text += std::to_string(d) + "d ";
    if (h > 0) text += std::to_string(h % 24) + "h ";
    if (m > 0) text += std::to_string(m % 60) + "m ";
    if (s % 60 > 0) text += std::to_string(s % 60) + "s";
    return text;
}

// Fixed formats --------------------------------------------------------------

std::string FormatDateUtc(std::int64_t t) { return FormatFields(ToTmUtc(t), "%d/%m/%Y"); }

std::string FormatTimeUtc(std::int64_t t, const std::string& format) {
    return FormatFields(ToTmUtc(t), format.c_str());
}

std::string FormatLocalTime(std::int64_t t, const std::string& format) {
    // MakeTimeUtc turns the local calendar fields into the instant whose UTC fields are the same.
    // FormatTimeUtc then writes those fields back, so the text shows local wall-clock fields.
    return FormatTimeUtc(MakeTimeUtc(LocalFields(t)), format);
}

// Conversions ----------------------------------------------------------------

std::tm ToTmUtc(std::int64_t t) {
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm fields = Blank();
    if (gmtime_r(&value, &fields) == nullptr) ThrowTimeError("Time is out of range");
    return fields;
}

std::tm ToTmLocal(std::int64_t t) {
    // Only this conversion rejects times before 1970; LocalFields and the UTC conversions accept
    // them.
    if (t < 0) ThrowTimeError("Cannot convert dates prior to Jan 1, 1970");
    return LocalFields(t);
}

std::int64_t ParseTimeUtc(const std::string& text) {
    TimeTextReader reader(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The expected form is a four-digit year, a month as one or two digits or a three-letter name,
    // then day, hour, minute and second of one or two digits each. They are separated by "-", "-",
    // one blank, ":" and ":". The "&&" chain stops at the first part that fails.
    const bool wellFormed = reader.Number(4, 4, year) && reader.Take('-') && reader.Month(month) &&
                            reader.Take('-') && reader.Number(1, 2, day) && reader.Take(' ') &&
                            reader.Number(1, 2, hour) && reader.Take(':') && reader.Number(1, 2, minute) &&
                            reader.Take(':') && reader.Number(1, 2, second);
    if (!wellFormed) ThrowTimeError("Malformed date and time text, expected YYYY-MM-DD HH:MM:SS");
    // An optional fraction needs at least one digit after the point; its digits are skipped and
    // leave the result unchanged.
    if (reader.Take('.')) {
        int firstDigit = 0;
        if (!reader.Number(1, 1, firstDigit)) ThrowTimeError("Malformed fraction of a second");
        reader.SkipDigits();
    }
    if (!reader.AtEnd()) ThrowTimeError("Malformed date and time text, expected YYYY-MM-DD HH:MM:SS");
    if (year < 1400) ThrowTimeError("Year is out of valid range: 1400..9999");
    if (month < 1 || month > 12) ThrowTimeError("Month number is out of range 1..12");
    // Four digits cap the year at 9999. The day is checked against its month, so February 29
    // passes only in leap years.
    if (day < 1 || day > DaysInMonth(year, month)) ThrowTimeError("Day of month is not valid for year");
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kDay + hour * 3600 +
           minute * 60 + second;
}

std::int64_t ParseLocalTime(const std::string& text) { return UtcAsLocal(ParseTimeUtc(text)); }

std::int64_t UtcAsLocal(std::int64_t t) {
    std::tm fields = ToTmUtc(t);
    // -1 lets mktime decide whether daylight saving applies at that wall-clock time, so
    // ParseLocalTime reads its text as local time.
    fields.tm_isdst = -1;
    return LocalToTime(fields);
}

std::int64_t MakeTimeUtc(const std::tm& fields) {
    std::tm copy = fields;
    // The same weekday sentinel as in LocalToTime is used, since -1 is also a valid timegm result,
    // one second before the epoch.
    copy.tm_wday = -1;
    const std::time_t t = timegm(&copy);
    if (t == static_cast<std::time_t>(-1) && copy.tm_wday == -1) ThrowTimeError("Time is out of range");
    return t;
}

std::int64_t MakeTimeLocal(const std::tm& fields) { return LocalToTime(fields); }

// tm_year counts from 1900 and tm_mon from 0, hence the offsets here and in FromDateTimeParts.
DateTimeParts ToDateTimeParts(const std::tm& fields) {
    return DateTimeParts(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                         fields.tm_sec);
}

std::tm FromDateTimeParts(const DateTimeParts& parts) {
    std::tm fields = Blank();
    fields.tm_year = parts.year - 1900;
    fields.tm_mon = parts.month - 1;
    fields.tm_mday = parts.day;
    fields.tm_hour = parts.hour;
    fields.tm_min = parts.minute;
    fields.tm_sec = parts.second;
    fields.tm_wday = 0;
    fields.tm_yday = 0;
    // mktime and timegm ignore tm_wday and tm_yday; -1 lets mktime choose daylight saving for the
    // fields.
    fields.tm_isdst = -1;
    return fields;
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t DaysBetween(std::int64_t t1, std::int64_t t2) {
    // A t2 of 0 gives 0 whatever t1 is.
    if (t2 == 0) return 0;
    const auto midnight = [](std::int64_t t) {
        std::tm fields = LocalFields(t);
        fields.tm_hour = 0;
        fields.tm_min = 0;
        fields.tm_sec = 0;
        fields.tm_isdst = -1;
        return LocalToTime(fields);
    };
    // Local days are 23 or 25 hours long when daylight saving begins or
    // ends, so the difference is rounded to whole days, not truncated.
    const std::int64_t difference = midnight(t1) - midnight(t2);
    // A 23-hour day gives (82800 + 43200) / 86400 = 1, and a 25-hour day (90000 + 43200) / 86400 =
    // 1. Negative differences round the same way, so -82800 gives -1.
    return (difference + (difference >= 0 ? kDay / 2 : -kDay / 2)) / kDay;
}

std::int64_t UtcOffsetHours() { return UtcOffsetHours(Now()); }

std::int64_t UtcOffsetHours(std::int64_t now) {
    // Both readings converted back as standard time: their distance is the
    // full offset, daylight saving included.
    std::tm local = LocalFields(now);
    local.tm_isdst = 0;
    std::tm utc = ToTmUtc(now);
    utc.tm_isdst = 0;
    // Division truncates, so a zone of +5:30 gives 19800 / 3600 = 5.
    return (LocalToTime(local) - LocalToTime(utc)) / 3600;
}
