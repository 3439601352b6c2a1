/*
 * Serves the backup contract from a scenario. DoubleServiceFactory gives every DoubleService it
 * creates the same DoubleInstance. That instance holds the scenario, the per-method call counts,
 * the progress and session cursors and the exit deadline, so changes made through one service are
 * seen through every other. Each call enters through DoubleService::CallMethod, which journals it,
 * applies any staged fault, checks authorisation and then lets the CommunicationService base
 * dispatch to the handlers below. StopSignal lets calls that sleep or hang return when the
 * instance stops.
 */
#include "testsupport/double/DoubleService.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "testsupport/double/Journal.h"
#include "testsupport/double/ScenarioFile.h"

namespace servicedouble {

namespace {

using Fault = ServiceDouble::Fault;

// The settings path under which SaveSettings files keys that no scenario entry lists.
const char kAllPath[] = "All";
const int kNotAuthorised = 401;
// Code of the logical error for an unknown schedule record id.
const int kBadArgument = 105;
// Exit code of an instance that a fault ends.
const int kFaultExitCode = 70;

// Thrown out of a call to close its connection without a reply: the server's
// session ends a connection whose service fails with anything but a standard
// exception (a standard one would become an error reply).
struct ConnectionDropped {};

// Completes a call; a null closure is allowed and skipped.
void Finish(google::protobuf::Closure* done) {
    if (done != nullptr) done->Run();
}

// Without staged text, code 5 on method GetStatus gives "Staged error 5 of GetStatus.".
std::string FaultText(const Fault& fault) {
    if (fault.has_text()) return fault.text();
    return "Staged error " + std::to_string(fault.code()) + " of " + fault.method() + ".";
}

// Returns the first record with `id` as an iterator into the mutable scenario. When there is none,
// it throws before Modify or Remove changes anything, so the client gets an error reply.
google::protobuf::RepeatedPtrField<BackupData::ScheduleRecord>::iterator FindRecord(
    ServiceDouble::Scenario& scenario, int id) {
    auto* records = scenario.mutable_schedule_record();
    const auto found = std::find_if(records->begin(), records->end(),
                                    [id](const BackupData::ScheduleRecord& record) { return record.id() == id; });
    if (found == records->end()) {
        throw RpcLogicalError("No schedule record with id " + std::to_string(id) + ".", kBadArgument);
    }
    return found;
}

}  // namespace

// Returns true when the whole duration passed, and false as soon as Stop runs. If Stop already
// ran, it returns false at once, because the predicate is checked before waiting.
bool StopSignal::SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> guard(lock_);
    return !wake_.wait_for(guard, duration, [this] { return stopped_; });
}

// Blocks until Stop; returns at once if Stop already ran.
void StopSignal::WaitForStop() {
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [this] { return stopped_; });
}

// The flag never resets, so every later SleepFor or WaitForStop returns at once. The notify
// happens outside the lock.
void StopSignal::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
    }
    wake_.notify_all();
}

// Starts in the Initial phase only when the scenario has an initial progress script, so the first
// progress polls play it; otherwise polls get idle progress.
DoubleInstance::DoubleInstance(ServiceDouble::Scenario scenario, int number, Journal* journal)
    : scenario_(std::move(scenario)),
      number_(number),
      journal_(journal),
      phase_(scenario_.initial_progress_size() > 0 ? Phase::Initial : Phase::Idle) {}

// Every call, including those later faulted or refused, is journalled and counted.
const ServiceDouble::Fault* DoubleInstance::BeginCall(const std::string& method,
                                                      const google::protobuf::Message& request) {
    // The journal is a test record: the request goes in whole, passwords
    // included.
    journal_->Write(number_, method, request.ShortDebugString());
    // The zero-based index of this call of the method, taken before the count rises.
    const int call = calls_[method]++;
    for (const Fault& fault : scenario_.fault()) {
        if (fault.method() != method || call < fault.skip()) continue;
        // A fault applies from call index `skip` on, for `count` calls, or forever when count is
        // 0. With skip 2 and count 1, only the third call faults. The first matching fault in
        // scenario order wins.
        if (fault.count() == 0 || call - fault.skip() < fault.count()) return &fault;
    }
    return nullptr;
}

BackupData::ApplicationStatus::Enum DoubleInstance::NextStatus() {
    // With status_polls_before_running 2, the first two polls return status_before_running and the
    // third and later ones return Running.
    if (statusPolls_ < scenario_.status_polls_before_running()) {
        ++statusPolls_;
        return scenario_.status_before_running();
    }
    return BackupData::ApplicationStatus::Running;
}

const google::protobuf::RepeatedPtrField<BackupMessages::BackupProgressResponse>* DoubleInstance::Script() const {
    // Idle has no script, which IsOperationRunning reads as nothing running.
    switch (phase_) {
    case Phase::Initial: return &scenario_.initial_progress();
    case Phase::Backup: return &scenario_.backup_progress();
    case Phase::Idle: break;
    }
    return nullptr;
}

bool DoubleInstance::IsOperationRunning() const {
    const auto* script = Script();
    // cancelLeft_ is -1 when no cancel is pending and counts down after one, so an operation runs
    // until its script is exhausted or that count reaches 0.
    return script != nullptr && nextEntry_ < script->size() && cancelLeft_ != 0;
}

const BackupMessages::BackupProgressResponse& DoubleInstance::NextProgress() {
    if (IsOperationRunning()) {
        // After a cancel with polls_after_cancel 2, two more script entries are played, and the
        // next poll ends the operation.
        if (cancelLeft_ > 0) --cancelLeft_;
        return Script()->Get(nextEntry_++);
    }
    // The first poll past the script ends the operation.
    if (phase_ == Phase::Backup) backupPlayedOut_ = true;
    phase_ = Phase::Idle;
    cancelLeft_ = -1;
    return scenario_.idle_progress();
}

void DoubleInstance::CancelOperation() {
    // Only the first cancel of a running operation counts, and a cancel with nothing running is
    // ignored. With polls_after_cancel 0, the next poll is idle.
    if (IsOperationRunning() && cancelLeft_ < 0) cancelLeft_ = scenario_.polls_after_cancel();
}

void DoubleInstance::StartBackup() {
    // A start while the backup script still plays is ignored. Otherwise the backup script restarts
    // from its first entry, also in place of an initial script still playing.
    if (phase_ == Phase::Backup && IsOperationRunning()) return;  // still playing
    phase_ = Phase::Backup;
    nextEntry_ = 0;
    cancelLeft_ = -1;
    backupPlayedOut_ = false;
}

const ServiceDouble::SessionList& DoubleInstance::NextSessions() {
    // final_sessions is used only once a backup has ended and the scenario has that list.
    if (backupPlayedOut_ && scenario_.has_final_sessions()) return scenario_.final_sessions();
    if (scenario_.recent_sessions_size() == 0) return ServiceDouble::SessionList::default_instance();
    // Lists are served in turn and the last repeats: with three lists, calls get indexes 0, 1, 2,
    // 2, and so on.
    const int index = std::min(sessionCalls_++, scenario_.recent_sessions_size() - 1);
    return scenario_.recent_sessions(index);
}

void DoubleInstance::RequestExit(std::chrono::milliseconds delay) {
    // The deadline is stored as steady_clock ticks, the same clock that IsExitDue reads, so the
    // two values compare directly.
    exitDue_ = (std::chrono::steady_clock::now() + delay).time_since_epoch().count();
    exitRequested_ = true;
}

bool DoubleInstance::IsExitDue() const {
    // False until RequestExit; a delay of 0 makes it true at once.
    return exitRequested_ && std::chrono::steady_clock::now().time_since_epoch().count() >= exitDue_;
}

DoubleService::DoubleService(std::shared_ptr<DoubleInstance> instance) : instance_(std::move(instance)) {}

void DoubleService::CallMethod(const google::protobuf::MethodDescriptor* method,
                               google::protobuf::RpcController* controller, const google::protobuf::Message* request,
                               google::protobuf::Message* response, google::protobuf::Closure* done) {
    const Fault* fault = instance_->BeginCall(method->name(), *request);
    if (fault != nullptr) {
        // A staged delay runs before the fault's effect. If the instance stops during the sleep,
        // the connection is dropped instead.
        if (fault->delay_ms() > 0 &&
            !instance_->Stopping().SleepFor(std::chrono::milliseconds(fault->delay_ms()))) {
            throw ConnectionDropped();  // the instance is ending
        }
        switch (fault->kind()) {
        case Fault::LOGICAL_ERROR: throw RpcLogicalError(FaultText(*fault), fault->code());
        case Fault::DROP_CONNECTION: throw ConnectionDropped();
        // Ends the process at once, with no destructors, so Stop never runs and no EXIT line is
        // written.
        case Fault::EXIT_PROCESS: std::_Exit(kFaultExitCode);
        // Hands the call to defaults_ and returns, skipping the authorisation check and this
        // class's handlers.
        case Fault::NOT_IMPLEMENTED: defaults_.CallMethod(method, controller, request, response, done); return;
        case Fault::ANSWER:
        // These two kinds answer normally; MISSING_FIELD then alters the answer below.
        case Fault::MISSING_FIELD: break;
        }
    }
    // authorised_ belongs to this service object, so each service the factory creates must call
    // Authorize itself. Authorize and the ping method are exempt.
    if (instance_->Scenario().require_authorize() && !authorised_ && method->name() != "Authorize" &&
        method->name() != kRpcPingMethod) {
        throw RpcLogicalError("Not authorized.", kNotAuthorised);
    }
    // The base class dispatches by method to the handler overrides below.
    BackupServices::CommunicationService::CallMethod(method, controller, request, response, done);
    // Applied after the handler filled the response, through ClearFieldPath with the fault's
    // field; a handler that throws leaves no response to alter.
    if (fault != nullptr && fault->kind() == Fault::MISSING_FIELD) ClearFieldPath(response, fault->field());
}

void DoubleService::GetStatus(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                              BackupMessages::StatusResponse* response, google::protobuf::Closure* done) {
    BackupData::ApplicationStatus* status = response->mutable_application_status();
    status->set_status(instance_->NextStatus());
    // Carries the instance number, so a test can tell which instance answered.
    status->set_instance_id(instance_->Number());
    Finish(done);
}

void DoubleService::Authorize(google::protobuf::RpcController*, const BackupMessages::AuthorizeRequest*,
                              BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    const int code = instance_->Scenario().authorize_code();
    // A nonzero authorize_code refuses with that code and leaves the service unauthorised.
    if (code != 0) throw RpcLogicalError("Authorization refused.", code);
    authorised_ = true;
    Finish(done);
}

void DoubleService::TakeControl(google::protobuf::RpcController*, const BackupMessages::TakeControlRequest*,
                                BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    Finish(done);
}

void DoubleService::EnumerateSettings(google::protobuf::RpcController*,
                                      const BackupMessages::EnumerateSettingsRequest* request,
                                      BackupMessages::EnumerateSettingsResponse* response,
                                      google::protobuf::Closure* done) {
    // Every scenario entry whose path equals the requested path exactly contributes its settings;
    // with no such entry the response is empty.
    for (const auto& entry : instance_->Scenario().settings()) {
        if (entry.path() != request->path()) continue;
        for (const auto& setting : entry.setting()) {
            BackupData::KeyValuePair* pair = response->add_pairs();
            pair->set_key(setting.name());
            pair->set_value(setting.value());
        }
    }
    Finish(done);
}

void DoubleService::SaveSettings(google::protobuf::RpcController*, const BackupMessages::SaveSettingsRequest* request,
                                 BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    ServiceDouble::Scenario& scenario = instance_->MutableScenario();
    // A key is updated wherever any path lists it. A key listed nowhere is appended under the All
    // path, which is created on first need. Both kinds of change last for the instance's lifetime
    // and show in later EnumerateSettings calls.
    for (const auto& pair : request->pairs()) {
        bool listed = false;
        for (auto& entry : *scenario.mutable_settings()) {
            for (auto& setting : *entry.mutable_setting()) {
                if (setting.name() != pair.key()) continue;
                setting.set_value(pair.value());
                listed = true;
            }
        }
        if (listed) continue;
        auto all = std::find_if(scenario.mutable_settings()->begin(), scenario.mutable_settings()->end(),
                                [](const ServiceDouble::SettingsPath& entry) { return entry.path() == kAllPath; });
        ServiceDouble::SettingsPath* target = all != scenario.mutable_settings()->end() ? &*all : nullptr;
        if (target == nullptr) {
            target = scenario.add_settings();
            target->set_path(kAllPath);
        }
        ServiceDouble::Setting* setting = target->add_setting();
        setting->set_name(pair.key());
        setting->set_value(pair.value());
    }
    Finish(done);
}

void DoubleService::GetBackupProgress(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                                      BackupMessages::BackupProgressResponse* response,
                                      google::protobuf::Closure* done) {
    *response = instance_->NextProgress();
    Finish(done);
}

void DoubleService::CancelOperation(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                                    BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    instance_->CancelOperation();
    Finish(done);
}

void DoubleService::StartBackup(google::protobuf::RpcController*, const BackupMessages::StartBackupRequest*,
                                BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    instance_->StartBackup();
    Finish(done);
}

void DoubleService::EnumeratePlugins(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                                     BackupMessages::EnumeratePluginsResponse* response,
                                     google::protobuf::Closure* done) {
    *response->mutable_plugins() = instance_->Scenario().plugin();
    Finish(done);
}

void DoubleService::FillSessions(const BackupMessages::EnumerateSessionsRequest& request,
                                 BackupMessages::EnumerateSessionsResponse* response) {
    // Each call advances NextSessions, so EnumerateSessions and EnumerateRecentSessions share one
    // sequence of lists.
    for (const auto& session : instance_->NextSessions().session()) {
        if (request.has_plugin() && session.pluginname() != request.plugin()) continue;
        *response->add_sessions() = session;
    }
    const ServiceDouble::Scenario& scenario = instance_->Scenario();
    // The flag is set only when the scenario sets it; otherwise the response leaves it unset.
    if (scenario.has_force_update_all_sessions()) {
        response->set_forceupdateallsessions(scenario.force_update_all_sessions());
    }
}

void DoubleService::EnumerateSessions(google::protobuf::RpcController*,
                                      const BackupMessages::EnumerateSessionsRequest* request,
                                      BackupMessages::EnumerateSessionsResponse* response,
                                      google::protobuf::Closure* done) {
    FillSessions(*request, response);
    Finish(done);
}

void DoubleService::EnumerateRecentSessions(google::protobuf::RpcController*,
                                            const BackupMessages::EnumerateSessionsRequest* request,
                                            BackupMessages::EnumerateSessionsResponse* response,
                                            google::protobuf::Closure* done) {
    FillSessions(*request, response);
    Finish(done);
}

void DoubleService::EnumerateSessionErrors(google::protobuf::RpcController*,
                                           const BackupMessages::EnumerateSessionErrorsRequest* request,
                                           BackupMessages::EnumerateSessionErrorsResponse* response,
                                           google::protobuf::Closure* done) {
    // Only the first entry for the session is used.
    for (const auto& entry : instance_->Scenario().session_errors()) {
        if (entry.session_id() != request->sessionid()) continue;
        const long long count = entry.error_size();
        // The offset is clamped to 0..count, and a size of 0 or less means up to the end. With 5
        // errors, offset 3 and size 10, errors 3 and 4 are returned. The arithmetic is in long
        // long so that offset plus size cannot overflow.
        const long long offset = std::clamp<long long>(request->range().offset(), 0, count);
        long long end = count;
        if (request->range().size() > 0) end = std::min<long long>(count, offset + request->range().size());
        for (long long i = offset; i < end; ++i) *response->add_errors() = entry.error(static_cast<int>(i));
        break;
    }
    Finish(done);
}

void DoubleService::EnumerateScheduleRecords(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                                             BackupMessages::EnumerateScheduleRecordResponse* response,
                                             google::protobuf::Closure* done) {
    *response->mutable_records() = instance_->Scenario().schedule_record();
    Finish(done);
}

void DoubleService::AddScheduleRecord(google::protobuf::RpcController*,
                                      const BackupMessages::AddScheduleRecordRequest* request,
                                      BackupMessages::AddScheduleRecordResponse* response,
                                      google::protobuf::Closure* done) {
    ServiceDouble::Scenario& scenario = instance_->MutableScenario();
    int id = 0;
    // The new id is one above the highest existing id, whatever id the request carried. An empty
    // list gives 1, and ids 2 and 7 give 8.
    for (const auto& record : scenario.schedule_record()) id = std::max(id, record.id());
    BackupData::ScheduleRecord* added = scenario.add_schedule_record();
    *added = request->record();
    added->set_id(id + 1);
    *response->mutable_record() = *added;
    Finish(done);
}

void DoubleService::ModifyScheduleRecord(google::protobuf::RpcController*,
                                         const BackupMessages::ModifyScheduleRecordRequest* request,
                                         BackupMessages::ModifyScheduleRecordResponse* response,
                                         google::protobuf::Closure* done) {
    // The whole record is replaced by the request's record, which keeps the same id.
    auto found = FindRecord(instance_->MutableScenario(), request->record().id());
    *found = request->record();
    *response->mutable_record() = *found;
    Finish(done);
}

void DoubleService::RemoveScheduleRecord(google::protobuf::RpcController*,
                                         const BackupMessages::RemoveScheduleRecordRequest* request,
                                         BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    ServiceDouble::Scenario& scenario = instance_->MutableScenario();
    scenario.mutable_schedule_record()->erase(FindRecord(scenario, request->id()));
    Finish(done);
}

void DoubleService::Shutdown(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                             BackupMessages::EmptyResponse*, google::protobuf::Closure* done) {
    const ServiceDouble::Scenario& scenario = instance_->Scenario();
    // EXIT replies and leaves the ending to the main thread's IsExitDue check. STAY_RUNNING only
    // replies.
    switch (scenario.shutdown()) {
    case ServiceDouble::EXIT:
        // The main thread ends the process once the delay is over; the reply
        // goes out meanwhile.
        instance_->RequestExit(std::chrono::milliseconds(scenario.shutdown_exit_delay_ms()));
        break;
    case ServiceDouble::STAY_RUNNING: break;
    case ServiceDouble::HANG:
        // HANG gives no reply: the call blocks until the instance stops and then drops the
        // connection.
        instance_->Stopping().WaitForStop();
        throw ConnectionDropped();
    }
    Finish(done);
}

void DoubleService::Ping(google::protobuf::RpcController*, const BackupMessages::PingRequest*,
                         BackupMessages::PingResponse*, google::protobuf::Closure* done) {
    Finish(done);
}

DoubleServiceFactory::DoubleServiceFactory(std::shared_ptr<DoubleInstance> instance)
    : instance_(std::move(instance)) {}

// Each call makes a new DoubleService around the shared instance; the channel is not used.
std::shared_ptr<google::protobuf::Service> DoubleServiceFactory::CreateService(
    const std::shared_ptr<RpcClientChannel>&) {
    return std::make_shared<DoubleService>(instance_);
}

// Nothing to release; the service goes when its last shared_ptr does.
void DoubleServiceFactory::ReleaseService(const std::shared_ptr<google::protobuf::Service>&) {}

}  // namespace servicedouble
