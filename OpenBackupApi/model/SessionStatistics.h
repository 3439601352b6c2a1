#pragma once
// The counters of one backup session as the service reported them: totals
// of selected, changed, processed and sent items, start and finish time,
// error and removed-file counts and the node status. A plain value, copied
// whole; -1 stands for "not reported" in a default-constructed one.

#include <cstdint>
#include <string>

namespace BackupApi {

struct SessionStatistics {
    struct Totals {
        std::int64_t count = -1;
        std::int64_t size = -1;  // bytes

        Totals() = default;
        Totals(std::int64_t count, std::int64_t size) : count(count), size(size) {}
    };

    Totals selected;
    Totals changed;
    Totals processed;
    Totals sent;
    std::int64_t startTime = -1;
    std::int64_t finishTime = -1;
    std::int64_t errorsCount = -1;
    std::int64_t removedFilesCount = -1;
    std::string nodeStatus;
};

}  // namespace BackupApi
