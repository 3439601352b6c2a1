#pragma once
// The records of a staged connection test as plain values, in the units the
// client computes with (seconds), to be sent as the wire records
// BackupData::ConnectionTestDescriptor, ConnectionTestStageResult and
// ConnectionTestResult (milliseconds; conversions in RecordConverters.h).
//
// A descriptor holds the state (a value of
// BackupData.ConnectionTestDescriptor.State: 1 NotStarted ... 5 Cancelled),
// the start and finish times and the error, whose code 0 means no error. A
// stage and a result begin with a descriptor part. Plain, copyable values; no
// locks.

#include "foundation/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

struct ConnectionTestDescriptorRecord {
    std::int32_t state = 1;  // NotStarted
    double startTime = 0;    // seconds
    double finishTime = 0;   // seconds
    Exception error{std::string(), 0};
};

struct ConnectionTestStageRecord : ConnectionTestDescriptorRecord {
    std::string name;
    double duration = -1.0;     // seconds; -1.0: not measured
    std::int64_t dataSize = -1;  // bytes; -1: not measured
};

struct ConnectionTestResultRecord : ConnectionTestDescriptorRecord {
    std::vector<ConnectionTestStageRecord> stages;  // in test order
};

namespace BackupApi {
using ::ConnectionTestDescriptorRecord;
using ::ConnectionTestResultRecord;
using ::ConnectionTestStageRecord;
}  // namespace BackupApi
