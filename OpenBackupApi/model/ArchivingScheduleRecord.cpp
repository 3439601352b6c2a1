/*
 * Builds archiving schedule records in three ways: with defaults, from checked arguments, or
 * copied from a BackupData message. The argument constructor and the two text setters pass each
 * text through RequireText, which names the calling function and the argument when it raises.
 */
#include "OpenBackupApi/model/ArchivingScheduleRecord.h"

#include "Data.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {

// The two text members are left to std::string's default, so GetName and GetPlugins return empty
// texts.
ArchivingScheduleRecord::ArchivingScheduleRecord()
    : id_(0),
      time_(0),
      daysOfWeek_(0),
      workingDays_(0),
      daysOfMonth_(0),
      weeksOfMonth_(0),
      months_(0),
      task_(kArchivingTask),
      isActive_(true) {}

ArchivingScheduleRecord::ArchivingScheduleRecord(int id, const char* name, int time, int daysOfWeek, int workingDays,
                                                 int daysOfMonth, int weeksOfMonth, int months, const char* plugins,
                                                 int task, bool isActive)
    : id_(id),
      name_(RequireText(name, "BackupApi::ArchivingScheduleRecord::ArchivingScheduleRecord", "name")),
      time_(time),
      daysOfWeek_(daysOfWeek),
      workingDays_(workingDays),
      daysOfMonth_(daysOfMonth),
      weeksOfMonth_(weeksOfMonth),
      months_(months),
      plugins_(RequireText(plugins, "BackupApi::ArchivingScheduleRecord::ArchivingScheduleRecord", "plugins")),
      task_(task),
      isActive_(isActive) {}

// Protobuf string fields are never null, so the message's texts are copied without RequireText.
ArchivingScheduleRecord::ArchivingScheduleRecord(const BackupData::ArchivingScheduleRecord& message)
    : id_(message.id()),
      name_(message.name()),
      time_(message.time()),
      daysOfWeek_(message.daysofweek()),
      workingDays_(message.workingdays()),
      daysOfMonth_(message.daysofmonth()),
      weeksOfMonth_(message.weeksofmonth()),
      months_(message.months()),
      plugins_(message.plugins()),
      task_(message.task()),
      isActive_(message.isactive()) {}

ArchivingScheduleRecord::~ArchivingScheduleRecord() = default;

void ArchivingScheduleRecord::SetName(const char* name) {
    // The assignment runs only after RequireText returns, so a rejected name leaves the old one in
    // place.
    name_ = RequireText(name, "BackupApi::ArchivingScheduleRecord::SetName", "name");
}

void ArchivingScheduleRecord::SetPlugins(const char* plugins) {
    plugins_ = RequireText(plugins, "BackupApi::ArchivingScheduleRecord::SetPlugins", "plugins");
}

}  // namespace BackupApi
