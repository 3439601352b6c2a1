#pragma once
// The seed-load worker: a thread that runs the procedure it was handed (the
// programs: SeedProcedure with the real environment, SeedLoad()) once and
// hands its results to the wizard. It is the Qt side of the SeedWorkerPort.
//
// The procedure handed to the constructor is the only way in: run() is
// final, so what the thread does is always a procedure over the port, and
// the port stays a private base that only the procedure is handed. Tests
// script the worker by handing in a procedure of their own.
//
// Ownership: the wizard owns the worker. The worker owns the connection to
// the backup service (from the procedure's first connection on, and after it
// for the session-errors dialog), the last progress record, the two size sums
// and the sessions of the final list.
//
// Threads: the procedure runs on the worker's own thread and reaches the GUI
// only through the three signals, which the wizard connects queued. The
// progress record and the two sums are written under the worker's lock from
// the procedure's own copy, and every getter copies them under that lock, so
// the GUI never reads a half-written record; GetProgressSnapshot copies all
// three at once for the ProgressChanged slot. The session map is filled
// before OperationFinished is emitted and may be read only after it;
// EnumerateSessionErrors likewise (the client is then no longer used by the
// worker).
//
// Every wait of the procedure goes through one interruptible wait, so the
// destructor of a worker whose procedure still runs wakes it, lets the
// procedure end (with OperationFinished(false)) and waits for the thread: a
// running thread is never destroyed. A remote call in flight is not
// interrupted; it ends within the client's time-out.

#include "OpenBackupApi/model/BackupProgress.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/SessionError.h"
#include "seedload/SeedTimings.h"
#include "seedload/SeedWorkerPort.h"

#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The progress record and both sums of one pass of the backup loop, read
// together.
struct SeedProgressSnapshot {
    BackupApi::BackupProgress progress;
    std::int64_t changedSize = 0;
    std::int64_t processedSize = 0;
};

class SeedThread : public QThread, private SeedWorkerPort {
    Q_OBJECT

public:
    // What run() does on the worker's thread, through the worker's port:
    // it reports its outcome through the port (NotifyFinished) once, last.
    using Procedure = std::function<void(SeedWorkerPort& port)>;

    // The seed load of the programs: SeedProcedure with the real machine's
    // environment (SeedEnvironment::Default()) and these timings.
    static Procedure SeedLoad(const SeedTimings& timings = SeedTimings());

    // Nothing is started. An empty procedure is refused: it throws
    // std::invalid_argument (a worker without work is its maker's fault,
    // reported to the maker at once).
    explicit SeedThread(Procedure procedure, QObject* parent = nullptr);
    SeedThread(const SeedThread&) = delete;
    SeedThread& operator=(const SeedThread&) = delete;
    // Interrupts the procedure's wait (if it still runs) and waits for the
    // thread, then releases the client, the sessions and the record.
    ~SeedThread() override;

    // Copies taken under the worker's lock.
    BackupApi::BackupProgress GetProgress() const;
    std::int64_t GetChangedSize() const;
    std::int64_t GetProcessedSize() const;
    SeedProgressSnapshot GetProgressSnapshot() const;

    // Valid only after OperationFinished.
    const SeedSessionMap& GetSessions() const;

    // The errors of one session, fetched on the caller's thread (it blocks).
    // Only after OperationFinished(true). The client's exception
    // (BackupApi::BackupClientException) passes to the caller; without a
    // client it is Exception("Not connected to the backup service", 101).
    std::unique_ptr<IteratorInterface<BackupApi::SessionError>> EnumerateSessionErrors(int sessionId,
                                                                                        std::int64_t limit);

signals:
    void OperationStarted();
    void OperationFinished(bool succeeded);
    void ProgressChanged();

protected:
    // Runs the procedure handed in, once. Lets no exception out: one that
    // the procedure lets out is logged as the seed load's failure
    // (LogSeedLoadFailure), and so is a return without a reported outcome.
    // When the procedure ended without reporting its outcome (it threw, or
    // returned without), OperationFinished(false) follows, so the wizard
    // never waits for an end that does not come.
    void run() final;

private:
    // SeedWorkerPort: called by the procedure on the worker thread.
    void NotifyStarted() override;
    void NotifyFinished(bool succeeded) override;
    void PublishProgress(const BackupApi::BackupProgress& progress) override;
    void PublishPass(const BackupApi::BackupProgress& progress, std::int64_t changedSize,
                     std::int64_t processedSize) override;
    void SetClient(std::shared_ptr<BackupApi::IBackupClient> client) override;
    void SetSessions(SeedSessionMap sessions) override;
    bool WaitFor(std::chrono::milliseconds duration) override;

    const Procedure procedure_;
    // Whether the procedure reported its outcome; the worker's thread alone
    // uses it.
    bool finishReported_ = false;

    mutable std::mutex lock_;
    std::condition_variable wakeUp_;
    bool abort_ = false;
    BackupApi::BackupProgress progress_;
    std::int64_t changedSize_ = 0;
    std::int64_t processedSize_ = 0;
    SeedSessionMap sessions_;
    std::shared_ptr<BackupApi::IBackupClient> client_;
};
