#pragma once
// What the seed-load procedure needs of the worker that runs it: the three
// notifications to the GUI, the places where it leaves its results, and the
// one interruptible wait through which every pause of the procedure goes.
//
// SeedThread (wizard/) implements it; all calls come from the procedure's
// thread.

#include "OpenBackupApi/model/BackupProgress.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace BackupApi {
class IBackupClient;
class SessionInterface;
}  // namespace BackupApi

// The sessions of the final list by id, in ascending id: the one map type
// of the procedure, the worker and the finish page.
using SeedSessionMap = std::map<int, std::shared_ptr<BackupApi::SessionInterface>>;

class SeedWorkerPort {
public:
    virtual ~SeedWorkerPort();

    // First and last thing of the procedure.
    virtual void NotifyStarted() = 0;
    virtual void NotifyFinished(bool succeeded) = 0;
    // A refreshed progress record (the sums stay as they were).
    virtual void PublishProgress(const BackupApi::BackupProgress& progress) = 0;
    // The record and both sums of a completed pass of the backup loop, stored
    // together; then the GUI is told.
    virtual void PublishPass(const BackupApi::BackupProgress& progress, std::int64_t changedSize,
                             std::int64_t processedSize) = 0;
    // The connection to the service; replaces (and releases) the previous one.
    virtual void SetClient(std::shared_ptr<BackupApi::IBackupClient> client) = 0;
    // The sessions of the final list.
    virtual void SetSessions(SeedSessionMap sessions) = 0;
    // Waits for the duration; false when the wait was cut short because the
    // worker is going away (the procedure then gives up).
    virtual bool WaitFor(std::chrono::milliseconds duration) = 0;
};
