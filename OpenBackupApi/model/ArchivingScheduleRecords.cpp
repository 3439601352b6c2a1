#include "OpenBackupApi/model/ArchivingScheduleRecords.h"

#include <memory>

#include "Messages.pb.h"
#include "Services.pb.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

// All eleven fields of the wire record: the service requires every one.
void FillRecord(BackupData::ArchivingScheduleRecord* record, ArchivingScheduleRecord& source) {
    record->set_id(source.GetId());
    record->set_name(source.GetName());
    record->set_time(source.GetTime());
    record->set_daysofweek(source.GetDaysOfWeek());
    record->set_workingdays(source.GetWorkingDays());
    record->set_daysofmonth(source.GetDaysOfMonth());
    record->set_weeksofmonth(source.GetWeeksOfMonth());
    record->set_months(source.GetMonths());
    record->set_plugins(source.GetPlugins());
    record->set_task(source.GetTask());
    record->set_isactive(source.GetIsActive());
}

// Sends all eleven values as the request's record through `method`.
template <class Request, class Response>
Response SendRecord(const RemoteCall& remoteCall, RemoteCall::Method<Request, Response> method,
                    ArchivingScheduleRecord& values) {
    Request request;
    FillRecord(request.mutable_record(), values);
    return remoteCall.Call(method, request);
}

}  // namespace

ArchivingScheduleRecords::ArchivingScheduleRecords(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ArchivingScheduleRecords::~ArchivingScheduleRecords() = default;

Iterator<ArchivingScheduleRecordInterface>* ArchivingScheduleRecords::Enumerate() {
    // The old records go before the service is asked.
    records_.Clear();
    const auto response = remoteCall_.Call(&Services::EnumerateArchivingScheduleRecords);
    return records_.HoldAll(response.records());
}

ArchivingScheduleRecordInterface* ArchivingScheduleRecords::Add(int id, const char* name, int time, int daysOfWeek,
                                                                int workingDays, int daysOfMonth, int weeksOfMonth,
                                                                int months, const char* plugins, int task,
                                                                bool isActive) {
    // The record's constructor rejects a null text before anything is sent.
    ArchivingScheduleRecord values(id, name, time, daysOfWeek, workingDays, daysOfMonth, weeksOfMonth, months, plugins,
                                   task, isActive);
    const auto response = SendRecord(remoteCall_, &Services::AddArchivingScheduleRecord, values);
    return records_.Hold(std::make_unique<ArchivingScheduleRecord>(response.record()));
}

void ArchivingScheduleRecords::Remove(int id) {
    BackupMessages::RemoveArchivingScheduleRecordRequest request;
    request.set_id(id);
    remoteCall_.Call(&Services::RemoveArchivingScheduleRecord, request);
    records_.RemoveFirst(id);
}

void ArchivingScheduleRecords::Modify(int id, const char* name, int time, int daysOfWeek, int workingDays,
                                      int daysOfMonth, int weeksOfMonth, int months, const char* plugins, int task,
                                      bool isActive) {
    ArchivingScheduleRecord values(id, name, time, daysOfWeek, workingDays, daysOfMonth, weeksOfMonth, months, plugins,
                                   task, isActive);
    SendRecord(remoteCall_, &Services::ModifyArchivingScheduleRecord, values);
    // The local copy takes exactly the values sent, whatever the reply says.
    // Without a held record of this id there is nothing local to change.
    ArchivingScheduleRecord* found = records_.FindFirst(id);
    if (found == nullptr) return;
    *found = values;
}

void ArchivingScheduleRecords::RemoveAll() {
    records_.RemoveEach([this](int id) { Remove(id); });
}

}  // namespace BackupApi
