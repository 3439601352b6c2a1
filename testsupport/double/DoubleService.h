#pragma once
// The backup-service double's service: the generated CommunicationService
// answering as its scenario says, for AsyncRpcServer.
//
// DoubleInstance holds what one running instance knows (the scenario with
// the changes that calls made, call counters, the progress of the running
// operation) and is shared by the services of all connections. Every call
// is journalled before it is served. The server runs all calls on its one
// I/O thread, so the instance's state needs no lock; only the stop and exit
// signals cross to the main thread, and they are guarded.
//
// Methods that the double serves: Authorize, TakeControl, GetStatus,
// EnumerateSettings, SaveSettings, GetBackupProgress, CancelOperation,
// StartBackup, EnumeratePlugins, EnumerateSessions, EnumerateRecentSessions,
// EnumerateSessionErrors, EnumerateScheduleRecords, AddScheduleRecord,
// ModifyScheduleRecord, RemoveScheduleRecord, Shutdown and Ping. Every other
// method answers as the generated default does: a logical error with the
// text "Method <name>() not implemented.".

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CommunicationObsolete/RpcServer.h"
#include "Scenario.pb.h"
#include "Services.pb.h"

namespace servicedouble {

class Journal;

// Interruptible waits for the service's thread; Stop wakes them all.
class StopSignal {
public:
    // False when the wait ended because of Stop.
    bool SleepFor(std::chrono::milliseconds duration);
    void WaitForStop();
    void Stop();

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopped_ = false;
};

class DoubleInstance {
public:
    // `journal` must outlive the instance.
    DoubleInstance(ServiceDouble::Scenario scenario, int number, Journal* journal);
    DoubleInstance(const DoubleInstance&) = delete;
    DoubleInstance& operator=(const DoubleInstance&) = delete;

    int Number() const { return number_; }
    const ServiceDouble::Scenario& Scenario() const { return scenario_; }
    ServiceDouble::Scenario& MutableScenario() { return scenario_; }
    StopSignal& Stopping() { return stop_; }

    // Journals the call and counts it; returns the fault that hits it, or
    // null.
    const ServiceDouble::Fault* BeginCall(const std::string& method, const google::protobuf::Message& request);

    // The application status of the next GetStatus call.
    BackupData::ApplicationStatus::Enum NextStatus();

    // Progress of the running operation (see Scenario.proto).
    const BackupMessages::BackupProgressResponse& NextProgress();
    void CancelOperation();
    void StartBackup();
    // The answer to a session listing.
    const ServiceDouble::SessionList& NextSessions();

    // Shutdown: asks the main thread to end the process after `delay`.
    void RequestExit(std::chrono::milliseconds delay);
    // Main thread: whether a requested exit is due.
    bool IsExitDue() const;

private:
    enum class Phase { Idle, Initial, Backup };
    const google::protobuf::RepeatedPtrField<BackupMessages::BackupProgressResponse>* Script() const;
    bool IsOperationRunning() const;

    ServiceDouble::Scenario scenario_;
    const int number_;
    Journal* journal_;
    StopSignal stop_;
    std::map<std::string, int> calls_;
    int statusPolls_ = 0;
    Phase phase_;
    int nextEntry_ = 0;
    // Calls left before a cancelled operation ends; -1 while not cancelled.
    int cancelLeft_ = -1;
    bool backupPlayedOut_ = false;
    int sessionCalls_ = 0;
    std::atomic<bool> exitRequested_{false};
    std::atomic<std::chrono::steady_clock::rep> exitDue_{0};
};

// The service of one connection: its own authorisation, everything else in
// the shared instance.
class DoubleService : public BackupServices::CommunicationService {
public:
    explicit DoubleService(std::shared_ptr<DoubleInstance> instance);

    // Journals the call, stages the scenario's fault for it, then serves it.
    void CallMethod(const google::protobuf::MethodDescriptor* method, google::protobuf::RpcController* controller,
                    const google::protobuf::Message* request, google::protobuf::Message* response,
                    google::protobuf::Closure* done) override;

    void GetStatus(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                   BackupMessages::StatusResponse* response, google::protobuf::Closure* done) override;
    void Authorize(google::protobuf::RpcController*, const BackupMessages::AuthorizeRequest*,
                   BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void TakeControl(google::protobuf::RpcController*, const BackupMessages::TakeControlRequest*,
                     BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void EnumerateSettings(google::protobuf::RpcController*, const BackupMessages::EnumerateSettingsRequest* request,
                           BackupMessages::EnumerateSettingsResponse* response,
                           google::protobuf::Closure* done) override;
    void SaveSettings(google::protobuf::RpcController*, const BackupMessages::SaveSettingsRequest* request,
                      BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void GetBackupProgress(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                           BackupMessages::BackupProgressResponse* response, google::protobuf::Closure* done) override;
    void CancelOperation(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                         BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void StartBackup(google::protobuf::RpcController*, const BackupMessages::StartBackupRequest*,
                     BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void EnumeratePlugins(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                          BackupMessages::EnumeratePluginsResponse* response, google::protobuf::Closure* done) override;
    void EnumerateSessions(google::protobuf::RpcController*, const BackupMessages::EnumerateSessionsRequest* request,
                           BackupMessages::EnumerateSessionsResponse* response,
                           google::protobuf::Closure* done) override;
    void EnumerateRecentSessions(google::protobuf::RpcController*,
                                 const BackupMessages::EnumerateSessionsRequest* request,
                                 BackupMessages::EnumerateSessionsResponse* response,
                                 google::protobuf::Closure* done) override;
    void EnumerateSessionErrors(google::protobuf::RpcController*,
                                const BackupMessages::EnumerateSessionErrorsRequest* request,
                                BackupMessages::EnumerateSessionErrorsResponse* response,
                                google::protobuf::Closure* done) override;
    void EnumerateScheduleRecords(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                                  BackupMessages::EnumerateScheduleRecordResponse* response,
                                  google::protobuf::Closure* done) override;
    void AddScheduleRecord(google::protobuf::RpcController*, const BackupMessages::AddScheduleRecordRequest* request,
                           BackupMessages::AddScheduleRecordResponse* response,
                           google::protobuf::Closure* done) override;
    void ModifyScheduleRecord(google::protobuf::RpcController*,
                              const BackupMessages::ModifyScheduleRecordRequest* request,
                              BackupMessages::ModifyScheduleRecordResponse* response,
                              google::protobuf::Closure* done) override;
    void RemoveScheduleRecord(google::protobuf::RpcController*,
                              const BackupMessages::RemoveScheduleRecordRequest* request,
                              BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void Shutdown(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                  BackupMessages::EmptyResponse*, google::protobuf::Closure* done) override;
    void Ping(google::protobuf::RpcController*, const BackupMessages::PingRequest*, BackupMessages::PingResponse*,
              google::protobuf::Closure* done) override;

private:
    // The generated defaults, for NOT_IMPLEMENTED faults on served methods.
    class DefaultService : public BackupServices::CommunicationService {};

    void FillSessions(const BackupMessages::EnumerateSessionsRequest& request,
                      BackupMessages::EnumerateSessionsResponse* response);

    std::shared_ptr<DoubleInstance> instance_;
    DefaultService defaults_;
    bool authorised_ = false;
};

class DoubleServiceFactory : public RpcServiceFactory {
public:
    explicit DoubleServiceFactory(std::shared_ptr<DoubleInstance> instance);
    std::shared_ptr<google::protobuf::Service> CreateService(
        const std::shared_ptr<RpcClientChannel>& reverseChannel) override;
    void ReleaseService(const std::shared_ptr<google::protobuf::Service>& service) override;

private:
    std::shared_ptr<DoubleInstance> instance_;
};

}  // namespace servicedouble
