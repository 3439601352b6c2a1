#pragma once
// Small time helpers: texts for a point in time chosen by its age, duration
// texts, fixed-format date texts, conversions between seconds since
// 1970-01-01 00:00:00 UTC and calendar fields in UTC or local time (the
// process's time zone with its daylight-saving rules), and day arithmetic.
//
// Month names are the classic locale's English abbreviations whatever the
// process-wide locale is. Conversions that cannot represent a time raise
// InvalidArgumentException (code 105).

#include <cstdint>
#include <ctime>
#include <string>

// Calendar fields with a month of 1-12 and a four-digit year.
struct DateTimeParts {
    DateTimeParts();  // all fields 0
    DateTimeParts(int year, int month, int day, int hour, int minute, int second);
    bool operator==(const DateTimeParts& other) const;
    bool operator!=(const DateTimeParts& other) const { return !(*this == other); }

    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Texts by age, in local time. The forms with `now` take the present time
// from the caller.
//   later than a day ahead  "05 Mar"     within a day either way  "09:07:03"
//   up to 180 days back     "05 Mar"     older                    "Mar 2024"
std::string FormatCompactTime(std::int64_t t);
std::string FormatCompactTime(std::int64_t t, std::int64_t now);
// "n/a" for a future time, the time of day within the last day, "3d 5h"
// within 28 days, "45d " (with its blank) beyond.
std::string FormatTimeSince(std::int64_t t);
std::string FormatTimeSince(std::int64_t t, std::int64_t now);
// "05-Mar-2024 09:07:03" in local time; the error's text when the time
// cannot be converted.
std::string FormatTimestamp(std::int64_t t);

// "< 1s" below a second; else days, hours, minutes and seconds, each part
// written once its unit's total is positive: 3661 -> "1h 1m 1s",
// 60 -> "1m " (a trailing blank when no seconds follow).
std::string FormatDurationText(double seconds);

// "05/03/2024" in UTC.
std::string FormatDateUtc(std::int64_t t);
// The UTC fields of t formatted with strftime conversions.
std::string FormatTimeUtc(std::int64_t t, const std::string& format);
// The local fields of t formatted with FormatTimeUtc, as if they were UTC.
std::string FormatLocalTime(std::int64_t t, const std::string& format);

std::tm ToTmUtc(std::int64_t t);
// Rejects times before 1970 ("Cannot convert dates prior to Jan 1, 1970").
std::tm ToTmLocal(std::int64_t t);

// "YYYY-MM-DD HH:MM:SS", an optional fraction of a second after a point
// (ignored); the month may also be an English abbreviation ("Mar"). The text
// is taken as UTC. Malformed texts are rejected.
std::int64_t ParseTimeUtc(const std::string& text);
// ParseTimeUtc, then UtcAsLocal: the text as local wall-clock time.
std::int64_t ParseLocalTime(const std::string& text);
// The time whose local wall-clock reading equals the UTC reading of t.
std::int64_t UtcAsLocal(std::int64_t t);

std::int64_t MakeTimeUtc(const std::tm& fields);
std::int64_t MakeTimeLocal(const std::tm& fields);
DateTimeParts ToDateTimeParts(const std::tm& fields);
// Weekday and day of year 0, daylight saving left to the system.
std::tm FromDateTimeParts(const DateTimeParts& parts);

std::int64_t Now();

// Calendar days from the local day of t2 to the local day of t1 (positive
// when t1 is later); 0 when t2 is 0.
std::int64_t DaysBetween(std::int64_t t1, std::int64_t t2);

// The present offset of local time from UTC in whole hours, daylight saving
// included (2 in Central European summer time).
std::int64_t UtcOffsetHours();
std::int64_t UtcOffsetHours(std::int64_t now);
