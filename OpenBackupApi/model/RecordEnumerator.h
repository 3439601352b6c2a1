#pragma once
// The enumerators of plain records that the area managers hand out (servers,
// shares, scripts): a queue of record values, taken one at a time with Next.
//
// Each kind's enumerator interface derives from RecordEnumeratorInterface of
// its record; RecordEnumerator<Interface, Record> implements it. It owns its
// records by value and holds no link to the manager or the client, so it may
// outlive both; the manager hands it over in a std::unique_ptr of the
// interface, and records never taken are destroyed with it. One thread at a
// time.

#include <deque>
#include <memory>
#include <utility>

#include "OpenBackupApi/model/RecordConverters.h"

namespace BackupApi {

template <class Record>
class RecordEnumeratorInterface {
public:
    // The next record into `record`, in reply order; false, with `record`
    // untouched, once every record has been taken.
    virtual bool Next(Record& record) = 0;
    virtual ~RecordEnumeratorInterface() {}
};

template <class Interface, class Record>
class RecordEnumerator : public Interface {
public:
    explicit RecordEnumerator(std::deque<Record> records) : records_(std::move(records)) {}
    RecordEnumerator(const RecordEnumerator&) = delete;
    RecordEnumerator& operator=(const RecordEnumerator&) = delete;

    // Assigns the front record to `out` and drops it from the queue; false,
    // with `out` untouched, when the queue is empty.
    bool Next(Record& out) override {
        if (records_.empty()) return false;
        out = std::move(records_.front());
        records_.pop_front();
        return true;
    }

private:
    std::deque<Record> records_;
};

// A new enumerator over `messages` (a repeated field of the reply), each
// message converted into a record by FromMessage, in reply order.
template <class Interface, class Record, class Messages>
std::unique_ptr<Interface> MakeRecordEnumerator(const Messages& messages) {
    std::deque<Record> records;
    for (const auto& message : messages) {
        Record record;
        FromMessage(message, record);
        records.push_back(std::move(record));
    }
    return std::make_unique<RecordEnumerator<Interface, Record>>(std::move(records));
}

}  // namespace BackupApi
