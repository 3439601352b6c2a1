#include "OpenBackupApi/model/ArchivingScheduleRecords.h"

#include <algorithm>

#include "Messages.pb.h"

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
void SendRecord(const RemoteCall& remoteCall, RemoteCall::Method<Request, Response> method,
                ArchivingScheduleRecord& values, Response* response) {
    Request request;
    FillRecord(request.mutable_record(), values);
    remoteCall.CallMethod(method, &request, response);
}

}  // namespace

ArchivingScheduleRecords::ArchivingScheduleRecords(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ArchivingScheduleRecords::~ArchivingScheduleRecords() = default;

Iterator<ArchivingScheduleRecordInterface>* ArchivingScheduleRecords::Enumerate() {
    // The old records go before the service is asked.
    records_.clear();
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateArchivingScheduleRecordsResponse response;
    remoteCall_.CallMethod(&Services::EnumerateArchivingScheduleRecords, &request, &response);
    records_.reserve(static_cast<std::size_t>(response.records_size()));
    for (const BackupData::ArchivingScheduleRecord& record : response.records()) {
        records_.push_back(std::make_unique<ArchivingScheduleRecord>(record));
    }
    auto iterator = std::make_unique<Iterator<ArchivingScheduleRecordInterface>>(false);
    for (const auto& record : records_) iterator->AddNewItem(record.get());
    return iterator.release();
}

ArchivingScheduleRecordInterface* ArchivingScheduleRecords::Add(int id, const char* name, int time, int daysOfWeek,
                                                                int workingDays, int daysOfMonth, int weeksOfMonth,
                                                                int months, const char* plugins, int task,
                                                                bool isActive) {
    // The record's constructor rejects a null text before anything is sent.
    ArchivingScheduleRecord values(id, name, time, daysOfWeek, workingDays, daysOfMonth, weeksOfMonth, months, plugins,
                                   task, isActive);
    BackupMessages::AddArchivingScheduleRecordResponse response;
    SendRecord(remoteCall_, &Services::AddArchivingScheduleRecord, values, &response);
    records_.push_back(std::make_unique<ArchivingScheduleRecord>(response.record()));
    return records_.back().get();
}

void ArchivingScheduleRecords::Remove(int id) {
    BackupMessages::RemoveArchivingScheduleRecordRequest request;
    request.set_id(id);
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::RemoveArchivingScheduleRecord, &request, &response);
    const auto found = FindFirst(id);
    if (found != records_.end()) records_.erase(found);
}

void ArchivingScheduleRecords::Modify(int id, const char* name, int time, int daysOfWeek, int workingDays,
                                      int daysOfMonth, int weeksOfMonth, int months, const char* plugins, int task,
                                      bool isActive) {
    ArchivingScheduleRecord values(id, name, time, daysOfWeek, workingDays, daysOfMonth, weeksOfMonth, months, plugins,
                                   task, isActive);
    BackupMessages::ModifyArchivingScheduleRecordResponse response;
    SendRecord(remoteCall_, &Services::ModifyArchivingScheduleRecord, values, &response);
    // The local copy takes exactly the values sent, whatever the reply says.
    // Without a held record of this id there is nothing local to change.
    const auto found = FindFirst(id);
    if (found == records_.end()) return;
    **found = values;
}

ArchivingScheduleRecords::RecordList::iterator ArchivingScheduleRecords::FindFirst(int id) {
    return std::find_if(records_.begin(), records_.end(),
                        [id](const std::unique_ptr<ArchivingScheduleRecord>& record) { return record->GetId() == id; });
}

void ArchivingScheduleRecords::RemoveAll() {
    // Each Remove takes out the first record (its id matches it first), so the
    // loop ends after one call per held record; a failure stops it.
    while (!records_.empty()) Remove(records_.front()->GetId());
}

}  // namespace BackupApi
