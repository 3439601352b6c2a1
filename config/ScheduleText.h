#pragma once
// Schedules: the value types that hold one, and the parser of its text form
// "Minutes Hours MonthDay WeekDay", four fields separated by white space.
//
// A time field is a number, "*" (every), or "*/n" (every n-th). Of the two
// day fields exactly one names days and the other is "*": the month day
// 1 to 28 or "L" (the last day), or the weekday 1 to 7. Errors are raised as
// InvalidArgumentException; a field that is no number fails with the
// number conversion's own error.

#include <bitset>
#include <cstdint>
#include <string>

// One time unit: a value, the unit's bounds and a step (0 for a single value,
// 1 for "*", n for "*/n").
struct ScheduleRange {
    std::int32_t value = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t step = 0;

    ScheduleRange() = default;
    ScheduleRange(std::int32_t value, std::int32_t min, std::int32_t max, std::int32_t step)
        : value(value), min(min), max(max), step(step) {}
    bool operator==(const ScheduleRange& other) const {
        return value == other.value && min == other.min && max == other.max && step == other.step;
    }
    bool operator!=(const ScheduleRange& other) const { return !(*this == other); }
};

struct ScheduleTime {
    ScheduleRange hours;
    ScheduleRange minutes;

    ScheduleTime() = default;
    ScheduleTime(std::int32_t hour, std::int32_t minute) : hours(hour, 0, 23, 0), minutes(minute, 0, 59, 0) {}
    bool operator==(const ScheduleTime& other) const { return hours == other.hours && minutes == other.minutes; }
    bool operator!=(const ScheduleTime& other) const { return !(*this == other); }
};

// Bit 0 is January, bit 11 December.
struct ScheduleMonths {
    std::bitset<12> months;

    ScheduleMonths() = default;
    bool operator==(const ScheduleMonths& other) const { return months == other.months; }
    bool operator!=(const ScheduleMonths& other) const { return !(*this == other); }
};

struct ScheduleDays {
    enum Mode { kMonthDays = 0, kWeekly = 1 };
    // Bit index of the last day of a month in monthDays.
    static constexpr std::size_t kLastDayBit = 31;
    // Bit index of the last week of a month in weeks.
    static constexpr std::size_t kLastWeekBit = 4;

    std::int32_t mode = kMonthDays;
    std::bitset<32> monthDays;  // bit d-1 is day d; bit 31 the last day
    std::int32_t weekday = 0;   // 1 to 7 in weekly mode
    std::bitset<5> weeks;       // first to fourth week, bit 4 the last week

    explicit ScheduleDays(std::int32_t mode = kMonthDays) : mode(mode) {}
    bool operator==(const ScheduleDays& other) const {
        return mode == other.mode && monthDays == other.monthDays && weekday == other.weekday &&
               weeks == other.weeks;
    }
    bool operator!=(const ScheduleDays& other) const { return !(*this == other); }
};

struct ScheduleSpec {
    ScheduleMonths months;
    ScheduleDays days;
    ScheduleTime time;

    bool operator==(const ScheduleSpec& other) const {
        return months == other.months && days == other.days && time == other.time;
    }
    bool operator!=(const ScheduleSpec& other) const { return !(*this == other); }
};

// One field: sets `any` when the field is "*" (and `step` when "/n" follows),
// else sets `value` (76 for "L", the last day). The caller initialises all
// three; only `any` is always written.
void ParseScheduleField(const std::string& field, std::int32_t& value, std::int32_t& step, bool& any);

ScheduleTime ParseScheduleTime(const std::string& hoursField, const std::string& minutesField);
ScheduleDays ParseScheduleDays(const std::string& monthDayField, const std::string& weekDayField);
ScheduleSpec ParseSchedule(const std::string& text);

// The value of the field "L".
constexpr std::int32_t kScheduleLastDay = 76;
