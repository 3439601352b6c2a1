#pragma once
// ScheduleRecords: the client-side manager of the service's backup schedules.
// It enumerates, adds, modifies and removes schedules on the service and
// keeps its own copy of every record it has seen.
//
// Ownership: the client makes one manager on first use (GetScheduleRecords),
// hands the same one out again and deletes it with itself; callers never
// delete it. The manager owns every record it holds: Enumerate's iterator
// owns nothing (delete the iterator, never a record taken from it), and Add's
// result stays the manager's. A record pointer is valid until the next
// Enumerate, until Remove or RemoveAll takes that record out, or until the
// manager is destroyed. The list changes only through the manager's own
// operations; a change made on the service by another party shows after the
// next Enumerate. The manager holds a copy of the client's RemoteCall and
// must not outlive the client; it is not copyable. One thread at a time.
//
// Failures raise what the remote call raises (BackupClientException): after a
// failed Enumerate the manager holds nothing (the old records went before the
// call); a failed Add adds nothing, a failed Remove or Modify changes nothing
// locally, and RemoveAll stops at the first failed Remove. A null text
// argument raises InvalidArgumentException (105) before anything is sent.

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/HeldRecords.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/ScheduleRecord.h"

namespace BackupApi {

class ScheduleRecordsInterface {
public:
    // Replaces the held records with the service's; a new non-owning
    // iterator over them, in the service's order.
    virtual Iterator<ScheduleRecordInterface>* Enumerate() = 0;
    // Adds a schedule (the service assigns its id) and returns the record
    // the service answered with.
    virtual ScheduleRecordInterface* Add(bool isActive, const char* name, int time, int daysOfWeek,
                                         const char* plugins, int task, int preScriptId, int postScriptId) = 0;
    // Removes the schedule on the service and the first held record with
    // this id.
    virtual void Remove(int id) = 0;
    // Changes the schedule on the service, then the first held record with
    // this id to exactly these values; with no such record nothing local
    // changes.
    virtual void Modify(int id, bool isActive, const char* name, int time, int daysOfWeek, const char* plugins,
                        int task, int preScriptId, int postScriptId) = 0;
    // Removes every held record, one Remove per record in list order; a
    // manager that holds nothing sends nothing.
    virtual void RemoveAll() = 0;
    virtual ~ScheduleRecordsInterface() {}
};

class ScheduleRecords : public ScheduleRecordsInterface {
public:
    explicit ScheduleRecords(const RemoteCall& remoteCall);
    ScheduleRecords(const ScheduleRecords&) = delete;
    ScheduleRecords& operator=(const ScheduleRecords&) = delete;
    ~ScheduleRecords() override;

    Iterator<ScheduleRecordInterface>* Enumerate() override;
    ScheduleRecordInterface* Add(bool isActive, const char* name, int time, int daysOfWeek, const char* plugins,
                                 int task, int preScriptId, int postScriptId) override;
    void Remove(int id) override;
    void Modify(int id, bool isActive, const char* name, int time, int daysOfWeek, const char* plugins, int task,
                int preScriptId, int postScriptId) override;
    void RemoveAll() override;

private:
    RemoteCall remoteCall_;
    // In the order received or added; the manager owns each record.
    HeldRecords<ScheduleRecord, ScheduleRecordInterface> records_;
};

}  // namespace BackupApi
