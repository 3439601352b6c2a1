#include "wizard/SeedThread.h"

#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/Session.h"
#include "foundation/Exception.h"
#include "wizard/SeedProcedure.h"

SeedWorkerPort::~SeedWorkerPort() = default;

SeedThread::SeedThread(const SeedTimings& timings, QObject* parent) : QThread(parent), timings_(timings) {}

SeedThread::~SeedThread() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        abort_ = true;
    }
    wakeUp_.notify_all();
    // A running thread is never destroyed: the procedure gives up at its
    // next wait, and a remote call in flight ends within the client's
    // time-out.
    wait();
    // The members go in reverse order: the client first, then the sessions,
    // then the record.
}

void SeedThread::run() {
    SeedProcedure procedure(*this, timings_);
    procedure.Run();
}

BackupApi::BackupProgress SeedThread::GetProgress() const {
    std::lock_guard<std::mutex> guard(lock_);
    return progress_;
}

std::int64_t SeedThread::GetChangedSize() const {
    std::lock_guard<std::mutex> guard(lock_);
    return changedSize_;
}

std::int64_t SeedThread::GetProcessedSize() const {
    std::lock_guard<std::mutex> guard(lock_);
    return processedSize_;
}

SeedProgressSnapshot SeedThread::GetProgressSnapshot() const {
    std::lock_guard<std::mutex> guard(lock_);
    SeedProgressSnapshot snapshot;
    snapshot.progress = progress_;
    snapshot.changedSize = changedSize_;
    snapshot.processedSize = processedSize_;
    return snapshot;
}

const SeedThread::SessionMap& SeedThread::GetSessions() const { return sessions_; }

std::unique_ptr<IteratorInterface<BackupApi::SessionError>> SeedThread::EnumerateSessionErrors(int sessionId,
                                                                                                std::int64_t limit) {
    std::shared_ptr<BackupApi::BackupClient> client;
    {
        std::lock_guard<std::mutex> guard(lock_);
        client = client_;
    }
    if (!client) throw Exception("Not connected to the backup service", kErrorGeneral);
    return std::unique_ptr<IteratorInterface<BackupApi::SessionError>>(
        client->EnumerateSessionErrors(sessionId, limit));
}

void SeedThread::NotifyStarted() { emit OperationStarted(); }

void SeedThread::NotifyFinished(bool succeeded) { emit OperationFinished(succeeded); }

void SeedThread::PublishProgress(const BackupApi::BackupProgress& progress) {
    std::lock_guard<std::mutex> guard(lock_);
    progress_ = progress;
}

void SeedThread::PublishPass(const BackupApi::BackupProgress& progress, std::int64_t changedSize,
                             std::int64_t processedSize) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        progress_ = progress;
        changedSize_ = changedSize;
        processedSize_ = processedSize;
    }
    emit ProgressChanged();
}

void SeedThread::SetClient(std::shared_ptr<BackupApi::BackupClient> client) {
    std::shared_ptr<BackupApi::BackupClient> previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = std::move(client_);
        client_ = std::move(client);
    }
    // The previous client (and its connection) ends here, outside the lock.
    previous.reset();
}

void SeedThread::SetSessions(SeedSessionMap sessions) {
    SessionMap map;
    for (auto& entry : sessions) map.insert(entry.first, std::move(entry.second));
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.swap(map);
}

bool SeedThread::WaitFor(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> guard(lock_);
    return !wakeUp_.wait_for(guard, duration, [this] { return abort_; });
}
