#pragma once
// The records that a schedule manager (ScheduleRecords,
// ArchivingScheduleRecords) keeps of the service's list, with the rules both
// managers follow stated once:
// - the holder owns every record, in the order received or added;
// - an enumeration drops every held record (Clear) before the service is
//   asked, then holds the reply's records and hands out a non-owning
//   iterator over them (HoldAll): its records stay the holder's;
// - a record pointer is valid until the next Clear, until RemoveFirst or
//   RemoveEach takes that record out, or until the holder goes;
// - FindFirst and RemoveFirst look at the first held record of an id only.
//
// Record derives from Interface, has GetId() and is made from the wire
// record of the service's reply. The holder sends nothing itself: the
// manager makes the remote call and then tells the holder what changed. Not
// copyable. One thread at a time (the manager's).

#include <algorithm>
#include <memory>
#include <vector>

#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/IteratorOf.h"

namespace BackupApi {

template <class Record, class Interface>
class HeldRecords {
public:
    HeldRecords() = default;
    HeldRecords(const HeldRecords&) = delete;
    HeldRecords& operator=(const HeldRecords&) = delete;

    // Drops every held record; pointers handed out before are invalid from
    // here on.
    void Clear() { records_.clear(); }

    // Holds one new record per wire record of `messages` (a repeated field),
    // in order, after those already held (call Clear first to replace them),
    // and returns a new non-owning iterator over every held record.
    template <class Messages>
    Iterator<Interface>* HoldAll(const Messages& messages) {
        records_.reserve(records_.size() + static_cast<std::size_t>(messages.size()));
        for (const auto& message : messages) records_.push_back(std::make_unique<Record>(message));
        return NonOwningIteratorOf<Interface>(records_);
    }

    // Holds `record` at the end; the result stays the holder's.
    Record* Hold(std::unique_ptr<Record> record) {
        records_.push_back(std::move(record));
        return records_.back().get();
    }

    // The first held record with this id; null when none has it.
    Record* FindFirst(int id) {
        const auto found = Find(id);
        return found != records_.end() ? found->get() : nullptr;
    }

    // Drops the first held record with this id, if there is one.
    void RemoveFirst(int id) {
        const auto found = Find(id);
        if (found != records_.end()) records_.erase(found);
    }

    // Calls `remove(id)` with the id of the front record until none is held.
    // `remove` must take out the first held record of that id (the front
    // one, which its id matches first), as the managers' Remove does, so
    // that the loop ends after one call per held record; an exception from
    // it stops the loop, the records removed before it staying removed.
    template <class Remove>
    void RemoveEach(Remove remove) {
        while (!records_.empty()) remove(records_.front()->GetId());
    }

private:
    using RecordList = std::vector<std::unique_ptr<Record>>;

    typename RecordList::iterator Find(int id) {
        return std::find_if(records_.begin(), records_.end(),
                            [id](const std::unique_ptr<Record>& record) { return record->GetId() == id; });
    }

    RecordList records_;
};

}  // namespace BackupApi
