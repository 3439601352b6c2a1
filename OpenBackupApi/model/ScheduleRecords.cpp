#include "OpenBackupApi/model/ScheduleRecords.h"

#include <algorithm>

#include "Messages.pb.h"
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
    records_.clear();
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateScheduleRecordResponse response;
    remoteCall_.CallMethod(&Services::EnumerateScheduleRecords, &request, &response);
    records_.reserve(static_cast<std::size_t>(response.records_size()));
    for (const BackupData::ScheduleRecord& record : response.records()) {
        records_.push_back(std::make_unique<ScheduleRecord>(record));
    }
    auto iterator = std::make_unique<Iterator<ScheduleRecordInterface>>(false);
    for (const auto& record : records_) iterator->AddNewItem(record.get());
    return iterator.release();
}

ScheduleRecordInterface* ScheduleRecords::Add(bool isActive, const char* name, int time, int daysOfWeek,
                                              const char* plugins, int task, int preScriptId, int postScriptId) {
    RequireText(name, "BackupApi::ScheduleRecords::Add", "name");
    RequireText(plugins, "BackupApi::ScheduleRecords::Add", "plugins");
    BackupMessages::AddScheduleRecordRequest request;
    // The service assigns the id.
    FillRecord(request.mutable_record(), 0, isActive, name, time, daysOfWeek, plugins, task, preScriptId,
               postScriptId);
    BackupMessages::AddScheduleRecordResponse response;
    remoteCall_.CallMethod(&Services::AddScheduleRecord, &request, &response);
    records_.push_back(std::make_unique<ScheduleRecord>(response.record()));
    return records_.back().get();
}

void ScheduleRecords::Remove(int id) {
    BackupMessages::RemoveScheduleRecordRequest request;
    request.set_id(id);
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::RemoveScheduleRecord, &request, &response);
    const auto found = FindFirst(id);
    if (found != records_.end()) records_.erase(found);
}

void ScheduleRecords::Modify(int id, bool isActive, const char* name, int time, int daysOfWeek,
                             const char* plugins, int task, int preScriptId, int postScriptId) {
    RequireText(name, "BackupApi::ScheduleRecords::Modify", "name");
    RequireText(plugins, "BackupApi::ScheduleRecords::Modify", "plugins");
    BackupMessages::ModifyScheduleRecordRequest request;
    FillRecord(request.mutable_record(), id, isActive, name, time, daysOfWeek, plugins, task, preScriptId,
               postScriptId);
    BackupMessages::ModifyScheduleRecordResponse response;
    remoteCall_.CallMethod(&Services::ModifyScheduleRecord, &request, &response);
    // The local copy takes exactly the values sent, whatever the reply says.
    // Without a held record of this id there is nothing local to change.
    const auto found = FindFirst(id);
    if (found == records_.end()) return;
    **found = ScheduleRecord(id, isActive, name, time, daysOfWeek, plugins, task, preScriptId, postScriptId);
}

ScheduleRecords::RecordList::iterator ScheduleRecords::FindFirst(int id) {
    return std::find_if(records_.begin(), records_.end(),
                        [id](const std::unique_ptr<ScheduleRecord>& record) { return record->GetId() == id; });
}

void ScheduleRecords::RemoveAll() {
    // Each Remove takes out the first record (its id matches it first), so the
    // loop ends after one call per held record; a failure stops it.
    while (!records_.empty()) Remove(records_.front()->GetId());
}

}  // namespace BackupApi
