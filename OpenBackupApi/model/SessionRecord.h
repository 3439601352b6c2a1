#pragma once
// A backup or restore session as a plain value, the counterpart of the wire
// record BackupData::Session (conversions in RecordConverters.h): its plug-in,
// state, type, times and totals. In each pair of totals the size comes before
// the count. All fields are 0 after default construction. A plain, copyable
// value; no locks.

#include <bitset>
#include <cstdint>

struct SessionRecord {
    std::int32_t id = 0;
    std::int32_t pluginId = 0;  // plug-in id (NameTables.h)
    std::int64_t startTime = 0;
    std::int64_t finishTime = 0;
    std::int64_t selectedSize = 0;
    std::int64_t selectedCount = 0;
    std::int64_t changedSize = 0;
    std::int64_t changedCount = 0;
    std::int64_t processedSize = 0;
    std::int64_t processedCount = 0;
    std::int64_t sentSize = 0;
    std::int32_t errorsCount = 0;
    std::int32_t state = 0;  // session-state code (NameTables.h)
    std::int32_t type = 0;   // 1 backup, 2 restore
    std::int64_t removedFilesCount = 0;
    std::bitset<3> flags;
};

namespace BackupApi {
using ::SessionRecord;
}  // namespace BackupApi
