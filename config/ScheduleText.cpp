#include "config/ScheduleText.h"

#include <boost/lexical_cast.hpp>

#include <cstdint>
#include <locale>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/NumberScan.h"

namespace {

// A whole text of an optional sign and ASCII digits within 32 bits
// (kWholeInteger); anything else throws boost::bad_lexical_cast, the error of
// the number conversion. Not lexical_cast itself, which honours the global
// locale's digit grouping (so "1,000" would read as 1000 under some locales).
std::int32_t ReadScheduleNumber(const std::string& text) {
    std::int32_t value = 0;
    if (!::ReadInteger(text, kWholeInteger, value)) {
        throw boost::bad_lexical_cast(typeid(std::string), typeid(std::int32_t));
    }
    return value;
}

[[noreturn]] void ThrowScheduleError(const char* message) {
    ThrowInvalidArgument(MessageStream::Create() << message);
}

ScheduleRange ParseTimeField(const std::string& field, std::int32_t max, const char* message) {
    // -1 marks both "no value" and "no step"; ParseScheduleField leaves untouched whichever of
    // them does not apply.
    std::int32_t value = -1;
    std::int32_t step = -1;
    bool any = false;
    ParseScheduleField(field, value, step, any);
    if (any) {
        // "*" alone (or with nothing after its "/") steps by 1; a step that
        // was given is kept as it is, -1 included.
        const std::size_t slash = field.find('/');
        const bool stepGiven = slash != std::string::npos && slash + 1 < field.size();
        return ScheduleRange(0, 0, max, stepGiven ? step : 1);
    }
    // Negative numbers and "L" (76) are rejected here, for hours and minutes alike.
    if (value < 0 || value > max) ThrowScheduleError(message);
    // For example, "7" as hours gives value 7, bounds 0 to 23 and step 0.
    return ScheduleRange(value, 0, max, 0);
}

}  // namespace

void ParseScheduleField(const std::string& field, std::int32_t& value, std::int32_t& step, bool& any) {
    const std::size_t slash = field.find('/');
    const std::string head = field.substr(0, slash);
    const std::string tail = slash == std::string::npos ? std::string() : field.substr(slash + 1);
    any = head == "*";
    if (any) {
        if (!tail.empty()) {
            const std::int32_t parsed = ReadScheduleNumber(tail);
            if (parsed == 0) ThrowScheduleError("Invalid step value");
            step = parsed;
        }
        return;
    }
    value = head == "L" ? kScheduleLastDay : ReadScheduleNumber(head);
    if (!tail.empty()) ThrowScheduleError("Invalid scheduling format");
}

ScheduleTime ParseScheduleTime(const std::string& hoursField, const std::string& minutesField) {
    ScheduleTime time;
    time.hours = ParseTimeField(hoursField, 23, "Invalid hour format");
    time.minutes = ParseTimeField(minutesField, 59, "Invalid minutes format");
    return time;
}

ScheduleDays ParseScheduleDays(const std::string& monthDayField, const std::string& weekDayField) {
    // Steps start at 0 so that a "/n" on either day field is caught as an error just below.
    std::int32_t monthDay = -1, monthDayStep = 0;
    std::int32_t weekDay = -1, weekDayStep = 0;
    bool monthDayAny = false, weekDayAny = false;
    ParseScheduleField(monthDayField, monthDay, monthDayStep, monthDayAny);
    ParseScheduleField(weekDayField, weekDay, weekDayStep, weekDayAny);
    const char* const kBadDays = "Bad settings of days";
    if (monthDayStep != 0 || weekDayStep != 0) ThrowScheduleError(kBadDays);

    // Month day "*" with a weekday gives weekly mode with every week bit set. A weekday of "L"
    // (76) fails the 1 to 7 check.
    if (monthDayAny && weekDay != -1) {
        if (weekDay < 1 || weekDay > 7) ThrowScheduleError(kBadDays);
        ScheduleDays days(ScheduleDays::kWeekly);
        days.weekday = weekDay;
        days.weeks.set();
        return days;
    }
    // Weekday "*" with a month day sets that day's bit (day d at bit d-1, "L" at bit 31). Both
    // fields "*" set all 32 bits. Month days above 28 are rejected.
    if (weekDayAny) {
        ScheduleDays days(ScheduleDays::kMonthDays);
        if (monthDay != -1) {
            if (monthDay == kScheduleLastDay) {
                days.monthDays.set(ScheduleDays::kLastDayBit);
            } else if (monthDay >= 1 && monthDay <= 28) {
                days.monthDays.set(static_cast<std::size_t>(monthDay - 1));
            } else {
                ThrowScheduleError(kBadDays);
            }
            return days;
        }
        if (monthDayAny) {
            days.monthDays.set();
            return days;
        }
    }
    // This is reached when neither day field is "*", among other cases when both name days.
    ThrowScheduleError(kBadDays);
}

ScheduleSpec ParseSchedule(const std::string& text) {
    std::istringstream stream(text);
    // The classic locale fixes what counts as white space between fields. Any text after the
    // fourth field is ignored.
    stream.imbue(std::locale::classic());
    std::vector<std::string> fields;
    std::string field;
    while (fields.size() < 4 && stream >> field) fields.push_back(field);
    if (fields.size() < 4) {
        ThrowScheduleError("Scheduling should be set in cron-like format (Minutes Hours DayOfWeek DayOfMonth)");
    }

    ScheduleSpec spec;
    // fields[0] holds minutes and fields[1] hours, hence the swapped order in this call. For
    // example, "30 2 * 3" gives 2:30, weekly on weekday 3.
    spec.time = ParseScheduleTime(fields[1], fields[0]);
    // The third field names month days, the fourth weekdays, as in cron.
    spec.days = ParseScheduleDays(fields[2], fields[3]);
    spec.months.months.set();
    return spec;
}
