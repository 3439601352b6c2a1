#pragma once
// The service's bandwidth-throttling schedule as a plain value, the
// counterpart of BackupMessages::BandwidthSchedule (conversions in
// RecordConverters.h): when throttling begins and ends, whether it holds on
// weekends, and the plug-in set text it applies to.

#include <cstdint>
#include <string>

struct BandwidthScheduleRecord {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    bool weekends = false;
    std::string plugins;
};

namespace BackupApi {
using ::BandwidthScheduleRecord;
}  // namespace BackupApi
