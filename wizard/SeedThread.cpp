#include "wizard/SeedThread.h"

#include "OpenBackupApi/IBackupClient.h"
#include "OpenBackupApi/model/Session.h"
#include "foundation/Exception.h"
#include "seedload/SeedEnvironment.h"
#include "seedload/SeedProcedure.h"

#include <stdexcept>

SeedThread::Procedure SeedThread::SeedLoad(const SeedTimings& timings) {
    return [timings](SeedWorkerPort& port) {
        SeedProcedure procedure(port, SeedEnvironment::Default(), timings);
        procedure.Run();
    };
}

SeedThread::SeedThread(Procedure procedure, QObject* parent) : QThread(parent), procedure_(std::move(procedure)) {
    if (!procedure_) throw std::invalid_argument("SeedThread needs a procedure");
}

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
    finishReported_ = false;
    try {
        procedure_(*this);
        if (!finishReported_) throw Exception("The seed load ended without reporting its outcome", kErrorGeneral);
    } catch (...) {
        // An exception out of a thread's function would end the whole
        // program: it is the seed load's failure instead.
        LogSeedLoadFailure();
    }
    // The page waits for the outcome: a procedure that did not report it
    // (it threw, or returned without) has failed.
    if (!finishReported_) NotifyFinished(false);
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

const SeedSessionMap& SeedThread::GetSessions() const { return sessions_; }

std::unique_ptr<IteratorInterface<BackupApi::SessionError>> SeedThread::EnumerateSessionErrors(int sessionId,
                                                                                                std::int64_t limit) {
    std::shared_ptr<BackupApi::IBackupClient> client;
    {
        std::lock_guard<std::mutex> guard(lock_);
        client = client_;
    }
    if (!client) throw Exception("Not connected to the backup service", kErrorGeneral);
    return std::unique_ptr<IteratorInterface<BackupApi::SessionError>>(
        client->EnumerateSessionErrors(sessionId, limit));
}

void SeedThread::NotifyStarted() { emit OperationStarted(); }

void SeedThread::NotifyFinished(bool succeeded) {
    finishReported_ = true;
    emit OperationFinished(succeeded);
}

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

void SeedThread::SetClient(std::shared_ptr<BackupApi::IBackupClient> client) {
    std::shared_ptr<BackupApi::IBackupClient> previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = std::move(client_);
        client_ = std::move(client);
    }
    // The previous client (and its connection) ends here, outside the lock.
    previous.reset();
}

void SeedThread::SetSessions(SeedSessionMap sessions) {
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.swap(sessions);
}

bool SeedThread::WaitFor(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> guard(lock_);
    return !wakeUp_.wait_for(guard, duration, [this] { return abort_; });
}
