#include "OpenBackupApi/model/ScheduleRecords.h"

#include <memory>

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

// All nine fields of the wire record: the service requires every one.
void FillRecord(BackupData::ScheduleRecord* record, int id, bool isActive, const char* name, int time,
                int daysOfWeek, const char* plugins, int task, int preScriptId, int postScriptId) {
    record->set_id(id);
    record->set_isactive(isActive);
    record->set_name(name);
    record->set_plugins(plugins);
    record->set_daysofweek(daysOfWeek);
    record->set_time(time);
    record->set_task(task);
    record->set_prescriptid(preScriptId);
    record->set_postscriptid(postScriptId);
}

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
    RequireText(name, "BackupApi::ScheduleRecords::Add", "name");
    RequireText(plugins, "BackupApi::ScheduleRecords::Add", "plugins");
    BackupMessages::AddScheduleRecordRequest request;
    // The service assigns the id.
    FillRecord(request.mutable_record(), 0, isActive, name, time, daysOfWeek, plugins, task, preScriptId,
               postScriptId);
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
    BackupMessages::ModifyScheduleRecordRequest request;
    FillRecord(request.mutable_record(), id, isActive, name, time, daysOfWeek, plugins, task, preScriptId,
               postScriptId);
    const auto response = remoteCall_.Call(&Services::ModifyScheduleRecord, request);
    // The local copy takes exactly the values sent, whatever the reply says.
    // Without a held record of this id there is nothing local to change.
    ScheduleRecord* found = records_.FindFirst(id);
    if (found == nullptr) return;
    *found = ScheduleRecord(id, isActive, name, time, daysOfWeek, plugins, task, preScriptId, postScriptId);
}

void ScheduleRecords::RemoveAll() {
    records_.RemoveEach([this](int id) { Remove(id); });
}

}  // namespace BackupApi
