/*
 * Runs each schedule operation by building a BackupMessages request, sending it through the copied
 * RemoteCall, and then updating records_ to match. Enumerate replaces everything held, Add holds
 * the record from the service's reply, Remove drops the held record, and Modify overwrites the
 * held record with the values sent. Local changes always follow a successful call. So an exception
 * leaves records_ as it was, except in Enumerate, which clears first.
 */
#include "OpenBackupApi/model/ArchivingScheduleRecords.h"

#include <memory>

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/model/RecordConverters.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

}  // namespace

ArchivingScheduleRecords::ArchivingScheduleRecords(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ArchivingScheduleRecords::~ArchivingScheduleRecords() = default;

Iterator<ArchivingScheduleRecordInterface>* ArchivingScheduleRecords::Enumerate() {
    // The old records go before the service is asked.
    records_.Clear();
    // The request type is deduced from the method and sent with no fields set.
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
    BackupMessages::AddArchivingScheduleRecordRequest request;
    ToMessage(values, request.mutable_record());
    const auto response = remoteCall_.Call(&Services::AddArchivingScheduleRecord, request);
    // The record held and returned is built from the reply, not from `values`, so any value the
    // service changed is what the caller sees.
    return records_.Hold(std::make_unique<ArchivingScheduleRecord>(response.record()));
}

void ArchivingScheduleRecords::Remove(int id) {
    BackupMessages::RemoveArchivingScheduleRecordRequest request;
    request.set_id(id);
    // The reply carries nothing used; reaching the next line means the service accepted the
    // removal.
    remoteCall_.Call(&Services::RemoveArchivingScheduleRecord, request);
    records_.RemoveFirst(id);
}

void ArchivingScheduleRecords::Modify(int id, const char* name, int time, int daysOfWeek, int workingDays,
                                      int daysOfMonth, int weeksOfMonth, int months, const char* plugins, int task,
                                      bool isActive) {
    // Built before the request so that a null text raises before anything is sent; the same object
    // is later copied into the held record.
    ArchivingScheduleRecord values(id, name, time, daysOfWeek, workingDays, daysOfMonth, weeksOfMonth, months, plugins,
                                   task, isActive);
    BackupMessages::ModifyArchivingScheduleRecordRequest request;
    ToMessage(values, request.mutable_record());
    remoteCall_.Call(&Services::ModifyArchivingScheduleRecord, request);
    // The local copy takes exactly the values sent, whatever the reply says.
    // Without a held record of this id there is nothing local to change.
    ArchivingScheduleRecord* found = records_.FindFirst(id);
    if (found == nullptr) return;
    *found = values;
}

void ArchivingScheduleRecords::RemoveAll() {
    // Goes through Remove rather than a bare service call, so each record leaves records_ only
    // after its own service removal succeeds.
    records_.RemoveEach([this](int id) { Remove(id); });
}

}  // namespace BackupApi
