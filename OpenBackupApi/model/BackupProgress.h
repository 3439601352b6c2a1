#pragma once
// What the running backup is doing now: the record that
// BackupClient::GetBackupProgress fills from the service's reply. A plain
// value; a new record holds empty texts and zeros. Note that the record keeps
// the queue's and the local cabinets' count before their size, and the program
// status before the current plug-in: fields are filled by name, never by the
// reply's field numbers.

#include <cstdint>
#include <string>

namespace BackupMessages {
class BackupProgressResponse;
}

namespace BackupApi {

struct BackupProgress {
    std::string currentItemName;
    std::int64_t currentItemPos = 0;
    std::int64_t currentItemSize = 0;
    std::int64_t queueItemsCount = 0;
    std::int64_t queueSize = 0;
    std::int64_t localCabinetsCount = 0;
    std::int64_t localCabinetsSize = 0;
    std::int64_t cabinetUploadThreads = 0;
    std::int64_t cabinetUploadSpeedKBytesPerSecond = 0;
    std::string programStatus;
    std::string currentPlugin;
};

// Overwrites every field of `progress` from the reply's field of the same
// name; a field the reply lacks gives the empty text or 0.
void FillBackupProgress(const BackupMessages::BackupProgressResponse& reply, BackupProgress& progress);

}  // namespace BackupApi
