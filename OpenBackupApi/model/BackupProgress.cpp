#include "OpenBackupApi/model/BackupProgress.h"

#include "Messages.pb.h"

namespace BackupApi {

void FillBackupProgress(const BackupMessages::BackupProgressResponse& reply, BackupProgress& progress) {
    // By name, in the record's order: the reply numbers the size before the
    // count and the plug-in before the status.
    progress.currentItemName = reply.currentitemname();
    progress.currentItemPos = reply.currentitempos();
    progress.currentItemSize = reply.currentitemsize();
    progress.queueItemsCount = reply.queueitemscount();
    progress.queueSize = reply.queuesize();
    progress.localCabinetsCount = reply.localcabinetscount();
    progress.localCabinetsSize = reply.localcabinetssize();
    progress.cabinetUploadThreads = reply.cabinetuploadthreads();
    progress.cabinetUploadSpeedKBytesPerSecond = reply.cabinetuploadspeedkbytespersecond();
    progress.programStatus = reply.programstatus();
    progress.currentPlugin = reply.currentplugin();
}

}  // namespace BackupApi
