/*
 * Builds schedule records in three ways: defaults, caller values, or a received message. Text from
 * a caller, in the value constructor and both setters, goes through RequireText with the operation
 * and argument name, and the result is what gets stored.
 */
#include "OpenBackupApi/model/ScheduleRecord.h"

#include "Data.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {

ScheduleRecord::ScheduleRecord()
    : id_(0), isActive_(true), time_(0), daysOfWeek_(0), task_(0), preScriptId_(0), postScriptId_(0) {}

// Members are initialised in declaration order, so name is checked before plugins; with both null,
// the error names name.
ScheduleRecord::ScheduleRecord(int id, bool isActive, const char* name, int time, int daysOfWeek,
                               const char* plugins, int task, int preScriptId, int postScriptId)
    : id_(id),
      isActive_(isActive),
      name_(RequireText(name, "BackupApi::ScheduleRecord::ScheduleRecord", "name")),
      time_(time),
      daysOfWeek_(daysOfWeek),
      plugins_(RequireText(plugins, "BackupApi::ScheduleRecord::ScheduleRecord", "plugins")),
      task_(task),
      preScriptId_(preScriptId),
      postScriptId_(postScriptId) {}

// Message getters yield strings, never null, so nothing is checked here.
ScheduleRecord::ScheduleRecord(const BackupData::ScheduleRecord& message)
    : id_(message.id()),
      isActive_(message.isactive()),
      name_(message.name()),
      time_(message.time()),
      daysOfWeek_(message.daysofweek()),
      plugins_(message.plugins()),
      task_(message.task()),
      preScriptId_(message.prescriptid()),
      postScriptId_(message.postscriptid()) {}

ScheduleRecord::~ScheduleRecord() = default;

void ScheduleRecord::SetName(const char* name) { name_ = RequireText(name, "BackupApi::ScheduleRecord::SetName", "name"); }

void ScheduleRecord::SetPlugins(const char* plugins) {
    plugins_ = RequireText(plugins, "BackupApi::ScheduleRecord::SetPlugins", "plugins");
}

}  // namespace BackupApi
