#include "OpenBackupApi/model/ScheduleRecords.h"

#include <memory>

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/model/RecordConverters.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

}  // namespace

ScheduleRecords::ScheduleRecords(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ScheduleRecords::~ScheduleRecords() = default;

Iterator<ScheduleRecordInterface>* ScheduleRecords::Enumerate() {
    // The old records go before the service is asked.
    records_.Clear();
    const auto response = remoteCall_.Call(&Services::EnumerateScheduleRecords);
    return records_.HoldAll(response.records());
}

ScheduleRecordInterface* ScheduleRecords::Add(bool isActive, const char* name, int time, int daysOfWeek,
                                              const char* plugins, int task, int preScriptId, int postScriptId) {
    // A null text is named as this operation's argument, before anything is
    // sent or made.
    RequireText(name, "BackupApi::ScheduleRecords::Add", "name");
    RequireText(plugins, "BackupApi::ScheduleRecords::Add", "plugins");
    // The service assigns the id.
    ScheduleRecord values(0, isActive, name, time, daysOfWeek, plugins, task, preScriptId, postScriptId);
    BackupMessages::AddScheduleRecordRequest request;
    ToMessage(values, request.mutable_record());
    const auto response = remoteCall_.Call(&Services::AddScheduleRecord, request);
    return records_.Hold(std::make_unique<ScheduleRecord>(response.record()));
}

void ScheduleRecords::Remove(int id) {
    BackupMessages::RemoveScheduleRecordRequest request;
    request.set_id(id);
    remoteCall_.Call(&Services::RemoveScheduleRecord, request);
    records_.RemoveFirst(id);
}

void ScheduleRecords::Modify(int id, bool isActive, const char* name, int time, int daysOfWeek,
                             const char* plugins, int task, int preScriptId, int postScriptId) {
    RequireText(name, "BackupApi::ScheduleRecords::Modify", "name");
    RequireText(plugins, "BackupApi::ScheduleRecords::Modify", "plugins");
    ScheduleRecord values(id, isActive, name, time, daysOfWeek, plugins, task, preScriptId, postScriptId);
    BackupMessages::ModifyScheduleRecordRequest request;
    ToMessage(values, request.mutable_record());
    remoteCall_.Call(&Services::ModifyScheduleRecord, request);
    // The local copy takes exactly the values sent, whatever the reply says.
    // Without a held record of this id there is nothing local to change.
    ScheduleRecord* found = records_.FindFirst(id);
    if (found == nullptr) return;
    *found = values;
}

void ScheduleRecords::RemoveAll() {
    records_.RemoveEach([this](int id) { Remove(id); });
}

}  // namespace BackupApi
