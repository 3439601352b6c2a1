/*
 * Checks how a ScheduleItem is built from a ScheduleEntry plus one task payload, and how the
 * entry, period and parameters are read back from it. The payload can be backup parameters, a task
 * argument, a plugin set or a parsed ScheduleSpec. The tests expect task 1 for backup parameters,
 * 3 for an argument or a plugin set, and 5 for a parsed spec. Period fields are compared through
 * ExpectPeriod, whose six values always come in the same order.
 */
#include "OpenBackupApi/model/ScheduleItem.h"

#include <gtest/gtest.h>

#include "config/ScheduleText.h"

namespace BackupApi {
namespace {

// The arguments follow the period's field order: time, daysOfWeek, workingDays, daysOfMonth,
// weeksOfMonth, months.
void ExpectPeriod(const SchedulePeriod& period, int time, int daysOfWeek, int workingDays, int daysOfMonth,
                  int weeksOfMonth, int months) {
    EXPECT_EQ(time, period.time);
    EXPECT_EQ(daysOfWeek, period.daysOfWeek);
    EXPECT_EQ(workingDays, period.workingDays);
    EXPECT_EQ(daysOfMonth, period.daysOfMonth);
    EXPECT_EQ(weeksOfMonth, period.weeksOfMonth);
    EXPECT_EQ(months, period.months);
}

// Every field gets a distinct nonzero value, so a dropped or swapped field fails the comparison.
SchedulePeriod FullPeriod() {
    SchedulePeriod period(3600, 5);
    period.workingDays = 1;
    period.daysOfMonth = 2;
    period.weeksOfMonth = 3;
    period.months = 4;
    return period;
}

TEST(ScheduleValues, DefaultsAndSmallConstructors) {
    ExpectPeriod(SchedulePeriod(), 0, 0, 0, 0, 0, 0);
    ExpectPeriod(SchedulePeriod(7200, 127), 7200, 127, 0, 0, 0, 0);

    const ScheduleEntry entry;
    EXPECT_EQ(0, entry.id);
    EXPECT_TRUE(entry.name.empty());
    EXPECT_TRUE(entry.isActive);
    EXPECT_EQ(12, ScheduleEntry(12).id);
    EXPECT_TRUE(ScheduleEntry(12).isActive);

    const ScheduleTaskArgument argument;
    EXPECT_EQ(-1, argument.value);
    EXPECT_TRUE(argument.text.empty());

    const BackupTaskParameters parameters;
    EXPECT_TRUE(parameters.plugins.empty());
    EXPECT_EQ(0, parameters.preScriptId);
    EXPECT_EQ(0, parameters.postScriptId);

    // A default item is inactive, although a default ScheduleEntry is active.
    const ScheduleItem item;
    EXPECT_EQ(1, item.task);
    EXPECT_FALSE(item.IsActive());
    EXPECT_EQ(0, item.argument);
    ExpectPeriod(item.period, 0, 0, 0, 0, 0, 0);
}

TEST(ScheduleValues, BackupScheduleKeepsEntryAndParameters) {
    const ScheduleEntry entry(4, "Nightly", false, FullPeriod());
    // The plugin text keeps its trailing tab unchanged in both directions.
    const ScheduleItem item(entry, BackupTaskParameters("FsBackupPlugin\t", 7, 8));
    EXPECT_EQ(4, item.id);
    EXPECT_EQ("Nightly", item.name);
    EXPECT_EQ(1, item.task);
    EXPECT_FALSE(item.IsActive());
    EXPECT_EQ("FsBackupPlugin\t", item.plugins);
    EXPECT_EQ(7, item.preScriptId);
    EXPECT_EQ(8, item.postScriptId);
    EXPECT_EQ(0, item.argument);
    ExpectPeriod(item.period, 3600, 5, 1, 2, 3, 4);

    // And back: the entry, the period and the parameters of the item.
    const ScheduleEntry back(item);
    EXPECT_EQ(4, back.id);
    EXPECT_EQ("Nightly", back.name);
    EXPECT_FALSE(back.isActive);
    ExpectPeriod(back.period, 3600, 5, 1, 2, 3, 4);
    ExpectPeriod(SchedulePeriod(item), 3600, 5, 1, 2, 3, 4);
    const BackupTaskParameters parameters(item);
    EXPECT_EQ("FsBackupPlugin\t", parameters.plugins);
    EXPECT_EQ(7, parameters.preScriptId);
    EXPECT_EQ(8, parameters.postScriptId);
}

TEST(ScheduleValues, ArgumentTaskIsActiveWhateverTheEntrySays) {
    // The entry says inactive, yet the item reports active; the argument text lands in plugins and
    // both script ids stay 0.
    const ScheduleItem item(ScheduleEntry(3, "Check", false, FullPeriod()), ScheduleTaskArgument(42, "argument"));
    EXPECT_EQ(3, item.task);
    EXPECT_TRUE(item.IsActive());
    EXPECT_EQ(42, item.argument);
    EXPECT_EQ("argument", item.plugins);
    EXPECT_EQ(0, item.preScriptId);
    EXPECT_EQ(0, item.postScriptId);
}

TEST(ScheduleValues, PluginSetTaskWritesTheSetText) {
    PluginSet set;
    // Bits 1 and 15 are written in bit order, each name followed by a tab. GetPluginSet must turn
    // that text back into an equal set.
    set.set(1).set(15);
    const ScheduleItem item(ScheduleEntry(9, "Archive", false, FullPeriod()), set);
    EXPECT_EQ(3, item.task);
    EXPECT_FALSE(item.IsActive());
    EXPECT_EQ("FsBackupPlugin\tMySqlBackupPlugin\t", item.plugins);
    EXPECT_EQ(set, item.GetPluginSet());
}

TEST(ScheduleValues, OnlyTheLowestBitOfTheActiveFlagCounts) {
    ScheduleItem item;
    // 2 has bit 0 clear, so it reads as inactive; 3 has bit 0 set, so it reads as active.
    item.isActive = 2;
    EXPECT_FALSE(item.IsActive());
    EXPECT_FALSE(ScheduleEntry(item).isActive);
    item.isActive = 3;
    EXPECT_TRUE(item.IsActive());
}

TEST(ScheduleValues, ParsedWeeklyScheduleGivesWeekDayAndWeeks) {
    // Weekly, on the third week day at 14:30, in weeks 1 and last.
    ScheduleSpec parsed;
    parsed.time = ScheduleTime(14, 30);
    parsed.days = ScheduleDays(ScheduleDays::kWeekly);
    parsed.days.weekday = 3;
    parsed.days.weeks.set(0).set(4);
    parsed.days.monthDays.set(5);  // ignored in weekly mode
    parsed.months.months.set(0).set(11);
    PluginSet set;
    set.set(1);

    const ScheduleItem item(parsed, set);
    EXPECT_EQ(0, item.id);
    EXPECT_TRUE(item.name.empty());
    EXPECT_EQ(5, item.task);
    EXPECT_TRUE(item.IsActive());
    EXPECT_EQ("FsBackupPlugin\t", item.plugins);
    // Time is 14*3600 + 30*60 = 52200 seconds. Weeks bits 0 and 4 give 0x11, and months bits 0 and
    // 11 give 0x801. daysOfWeek takes the weekday 3 itself, and daysOfMonth stays 0 in weekly
    // mode.
    ExpectPeriod(item.period, 14 * 3600 + 30 * 60, 3, 0, 0, 0x11, 0x801);
}

TEST(ScheduleValues, ParsedMonthDayScheduleGivesDaysOfMonth) {
    // Minute 5 and hour 2 give 7500 seconds. The "L" day maps to bit 31 of daysOfMonth; months are
    // compared with whatever the parser made of "*".
    ScheduleSpec parsed = ParseSchedule("5 2 L *");
    ExpectPeriod(SchedulePeriod(parsed), 2 * 3600 + 5 * 60, 0, 0, static_cast<int>(0x80000000u), 0,
                 static_cast<int>(parsed.months.months.to_ulong()));
}

}  // namespace
}  // namespace BackupApi
