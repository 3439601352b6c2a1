#pragma once
// The plain values in which a schedule and the task it starts are held apart
// from the wire messages:
// - SchedulePeriod: when a schedule fires;
// - ScheduleEntry: a named schedule without its task;
// - BackupTaskParameters: what a backup schedule does;
// - ScheduleTaskArgument: the argument of a task of the third kind;
// - ScheduleItem: a schedule together with its task.
//
// A time of day is seconds since midnight; a set of week days has bit 0 for
// Monday up to bit 6 for Sunday. Task kinds: 1 a backup schedule, 3 a task
// with an argument or a plug-in set, 5 an archiving schedule. All types are
// copyable values with no behaviour beyond their constructors; any thread.

#include <cstdint>
#include <string>

#include "OpenBackupApi/model/PluginSet.h"

struct ScheduleSpec;

namespace BackupApi {

struct ScheduleItem;

struct SchedulePeriod {
    std::int32_t time = 0;          // seconds since midnight
    std::int32_t daysOfWeek = 0;    // bit 0 Monday ... bit 6 Sunday
    std::int32_t workingDays = 0;   // carried as a number
    std::int32_t daysOfMonth = 0;   // bit 0 the 1st ... bit 30 the 31st, bit 31 the last day
    std::int32_t weeksOfMonth = 0;  // bit 0 the first ... bit 3 the fourth, bit 4 the last week
    std::int32_t months = 0;        // bit 0 January ... bit 11 December

    SchedulePeriod() = default;
    SchedulePeriod(std::int32_t time, std::int32_t daysOfWeek) : time(time), daysOfWeek(daysOfWeek) {}
    explicit SchedulePeriod(const ScheduleItem& item);
    // The period of a parsed schedule text: time from the first hour and
    // minute, week day and weeks of the month in weekly mode, days of the
    // month otherwise, and the months; working days 0.
    explicit SchedulePeriod(const ScheduleSpec& parsed);
};

struct ScheduleEntry {
    std::int32_t id = 0;
    std::string name;
    bool isActive = true;
    SchedulePeriod period;

    ScheduleEntry() = default;
    explicit ScheduleEntry(std::int32_t id) : id(id) {}
    ScheduleEntry(std::int32_t id, std::string name, bool isActive, const SchedulePeriod& period);
    explicit ScheduleEntry(const ScheduleItem& item);
};

struct BackupTaskParameters {
    std::string plugins;  // plug-in set text
    std::int32_t preScriptId = 0;
    std::int32_t postScriptId = 0;

    BackupTaskParameters() = default;
    BackupTaskParameters(std::string plugins, std::int32_t preScriptId, std::int32_t postScriptId);
    explicit BackupTaskParameters(const ScheduleItem& item);
};

struct ScheduleTaskArgument {
    std::int32_t value = -1;
    std::string text;

    ScheduleTaskArgument() = default;
    ScheduleTaskArgument(std::int32_t value, std::string text);
};

struct ScheduleItem {
    std::int32_t id = 0;
    std::string name;
    SchedulePeriod period;
    // The plug-in set text; for task kind 3 made from a ScheduleTaskArgument,
    // the argument's text.
    std::string plugins;
    std::int32_t task = 1;
    // A flag of which only the lowest bit counts (IsActive).
    std::int32_t isActive = 0;
    std::int32_t preScriptId = 0;
    std::int32_t postScriptId = 0;
    // The value of a ScheduleTaskArgument (task kind 3), else 0.
    std::int32_t argument = 0;

    // Task 1, inactive, everything else 0 or empty.
    ScheduleItem() = default;
    // A backup schedule (task 1).
    ScheduleItem(const ScheduleEntry& entry, const BackupTaskParameters& parameters);
    // Task 3 with an argument; always active, whatever the entry says.
    ScheduleItem(const ScheduleEntry& entry, const ScheduleTaskArgument& argument);
    // Task 3 over a plug-in set.
    ScheduleItem(const ScheduleEntry& entry, const PluginSet& plugins);
    // An archiving schedule (task 5) from a parsed schedule text: id 0, no
    // name, active.
    ScheduleItem(const ScheduleSpec& parsed, const PluginSet& plugins);

    bool IsActive() const { return (isActive & 1) != 0; }
    PluginSet GetPluginSet() const { return PluginSetFromText(plugins); }
};

}  // namespace BackupApi
