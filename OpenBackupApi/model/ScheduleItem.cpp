/*
 * Builds the schedule value types from one another. A period comes from a parsed schedule spec or
 * from an item. An entry and backup parameters come from an item. An item comes from an entry plus
 * backup parameters, a task argument or a plug-in set, or from a parsed spec. Each item
 * constructor stores its own fixed task number (1, 3 or 5), so the constructor chosen decides the
 * task.
 */
#include "OpenBackupApi/model/ScheduleItem.h"

#include <utility>

#include "config/ScheduleText.h"

namespace BackupApi {
namespace {

constexpr std::int32_t kBackupTask = 1;
constexpr std::int32_t kArgumentTask = 3;
constexpr std::int32_t kArchivingTask = 5;

// Keeps the low 32 bits of a bitset value and reads them as signed, so a value with bit 31 set
// comes out as a negative int32.
std::int32_t BitsOf(unsigned long bits) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }

}  // namespace

SchedulePeriod::SchedulePeriod(const ScheduleItem& item) : SchedulePeriod(item.period) {}

// Time is seconds since midnight: 2:30 gives 2*3600 + 30*60 = 9000. Week days and weeks of the
// month are filled only in weekly mode, and month days only in month-days mode; the others are 0.
// Working days are always 0.
SchedulePeriod::SchedulePeriod(const ScheduleSpec& parsed)
    : time(parsed.time.hours.value * 3600 + parsed.time.minutes.value * 60),
      daysOfWeek(parsed.days.mode == ScheduleDays::kWeekly ? parsed.days.weekday : 0),
      workingDays(0),
      daysOfMonth(parsed.days.mode == ScheduleDays::kMonthDays ? BitsOf(parsed.days.monthDays.to_ulong()) : 0),
      weeksOfMonth(parsed.days.mode == ScheduleDays::kWeekly ? BitsOf(parsed.days.weeks.to_ulong()) : 0),
      months(BitsOf(parsed.months.months.to_ulong())) {}

ScheduleEntry::ScheduleEntry(std::int32_t id, std::string name, bool isActive, const SchedulePeriod& period)
    : id(id), name(std::move(name)), isActive(isActive), period(period) {}

ScheduleEntry::ScheduleEntry(const ScheduleItem& item)
    : id(item.id), name(item.name), isActive(item.IsActive()), period(item.period) {}

BackupTaskParameters::BackupTaskParameters(std::string plugins, std::int32_t preScriptId, std::int32_t postScriptId)
    : plugins(std::move(plugins)), preScriptId(preScriptId), postScriptId(postScriptId) {}

BackupTaskParameters::BackupTaskParameters(const ScheduleItem& item)
    : plugins(item.plugins), preScriptId(item.preScriptId), postScriptId(item.postScriptId) {}

ScheduleTaskArgument::ScheduleTaskArgument(std::int32_t value, std::string text) : value(value), text(std::move(text)) {}

ScheduleItem::ScheduleItem(const ScheduleEntry& entry, const BackupTaskParameters& parameters)
    : id(entry.id),
      name(entry.name),
      period(entry.period),
      plugins(parameters.plugins),
      task(kBackupTask),
      isActive(entry.isActive ? 1 : 0),
      preScriptId(parameters.preScriptId),
      postScriptId(parameters.postScriptId) {}

// A task-argument item is always active and carries the argument text in its plug-ins field.
ScheduleItem::ScheduleItem(const ScheduleEntry& entry, const ScheduleTaskArgument& taskArgument)
    : id(entry.id),
      name(entry.name),
      period(entry.period),
      plugins(taskArgument.text),
      task(kArgumentTask),
      isActive(1),
      argument(taskArgument.value) {}

ScheduleItem::ScheduleItem(const ScheduleEntry& entry, const PluginSet& pluginSet)
    : id(entry.id),
      name(entry.name),
      period(entry.period),
      plugins(PluginSetText(pluginSet)),
      task(kArgumentTask),
      isActive(entry.isActive ? 1 : 0) {}

// Sets neither id nor name. The item is always active and carries task 5.
ScheduleItem::ScheduleItem(const ScheduleSpec& parsed, const PluginSet& pluginSet)
    : period(parsed), plugins(PluginSetText(pluginSet)), task(kArchivingTask), isActive(1) {}

}  // namespace BackupApi
