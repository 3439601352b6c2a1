#pragma once
// ArchivingScheduleRecords: the client-side manager of the service's
// archiving schedules. It enumerates, adds, modifies and removes schedules on
// the service and keeps its own copy of every record it has seen.
//
// Ownership: the client makes one manager on first use
// (GetArchivingScheduleRecords), hands the same one out again and deletes it
// with itself; callers never delete it. The manager owns every record it
// holds: Enumerate's iterator owns nothing (delete the iterator, never a
// record taken from it), and Add's result stays the manager's.
//
// Lifetime rule: a record pointer is valid until the next Enumerate, until
// Remove or RemoveAll takes that record out, or until the manager is
// destroyed. So every Enumerate frees the records of the iterators handed
// out before it: an older iterator may still be deleted, but neither it nor
// a record taken from it may be used any more. Walking one iterator and
// calling Remove with the id of each record just taken (after reading what
// is needed from it) is safe: Remove destroys only that record, never one
// still waiting in the iterator.
//
// The list changes only through the manager's own operations; a change made
// on the service by another party shows after the next Enumerate. The
// manager holds a copy of the client's RemoteCall and must not outlive the
// client; it is not copyable. One thread at a time.
//
// Failures raise what the remote call raises (BackupClientException): after a
// failed Enumerate the manager holds nothing (the old records went before the
// call); a failed Add adds nothing, a failed Remove or Modify changes nothing
// locally, and RemoveAll stops at the first failed Remove, the records
// removed before it staying removed. A null text argument raises
// InvalidArgumentException (105) before anything is sent.

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/ArchivingScheduleRecord.h"
#include "OpenBackupApi/model/HeldRecords.h"
#include "OpenBackupApi/model/Iterator.h"

namespace BackupApi {

class ArchivingScheduleRecordsInterface {
public:
    // Replaces the held records with the service's; a new non-owning
    // iterator over them, in the service's order.
    virtual Iterator<ArchivingScheduleRecordInterface>* Enumerate() = 0;
    // Adds a schedule with exactly these values (the id included) and
    // returns the record the service answered with.
    virtual ArchivingScheduleRecordInterface* Add(int id, const char* name, int time, int daysOfWeek, int workingDays,
                                                  int daysOfMonth, int weeksOfMonth, int months, const char* plugins,
                                                  int task, bool isActive) = 0;
    // Removes the schedule on the service and the first held record with
    // this id.
    virtual void Remove(int id) = 0;
    // Changes the schedule on the service, then the first held record with
    // this id to exactly these values; with no such record nothing local
    // changes.
    virtual void Modify(int id, const char* name, int time, int daysOfWeek, int workingDays, int daysOfMonth,
                        int weeksOfMonth, int months, const char* plugins, int task, bool isActive) = 0;
    // Removes every held record, one Remove per record in list order; a
    // manager that holds nothing sends nothing.
    virtual void RemoveAll() = 0;
    virtual ~ArchivingScheduleRecordsInterface() {}
};

class ArchivingScheduleRecords : public ArchivingScheduleRecordsInterface {
public:
    explicit ArchivingScheduleRecords(const RemoteCall& remoteCall);
    ArchivingScheduleRecords(const ArchivingScheduleRecords&) = delete;
    ArchivingScheduleRecords& operator=(const ArchivingScheduleRecords&) = delete;
    ~ArchivingScheduleRecords() override;

    Iterator<ArchivingScheduleRecordInterface>* Enumerate() override;
    ArchivingScheduleRecordInterface* Add(int id, const char* name, int time, int daysOfWeek, int workingDays,
                                          int daysOfMonth, int weeksOfMonth, int months, const char* plugins, int task,
                                          bool isActive) override;
    void Remove(int id) override;
    void Modify(int id, const char* name, int time, int daysOfWeek, int workingDays, int daysOfMonth, int weeksOfMonth,
                int months, const char* plugins, int task, bool isActive) override;
    void RemoveAll() override;

private:
    RemoteCall remoteCall_;
    // In the order received or added; the manager owns each record.
    HeldRecords<ArchivingScheduleRecord, ArchivingScheduleRecordInterface> records_;
};

}  // namespace BackupApi
