#pragma once
// The one road by which every client-side object calls the backup service.
//
// A RemoteCall is a small value, {stub, time-out in seconds, logger, retry
// pause, the stub's channel}, handed out by BackupClient::GetRemoteCall and
// copied into every object that talks to the service. CallMethod runs one service method on the stub and adds:
//  - a Debug line before and after the call, naming the (request, response,
//    service) instance and the request's type; never the request's contents;
//  - a retry loop: service error 401 logs in again through the stub's cached
//    credentials, 402 after a transport failure in the same call takes
//    control back, and transport failures are retried after a pause (a
//    second unless the caller sets another) while the whole seconds elapsed
//    since the call began (on the monotonic clock) do not exceed the
//    time-out. Given the stub's channel, every attempt waits for its reply
//    at most what is left of the time-out (at least a second), so a service
//    that takes the request and never answers ends the call within the
//    time-out, one pause and one second. At most kMaxRecoveries
//    re-authorisations and kMaxRecoveries take-control steps are made in
//    one call, so a service that answers 401 to everything cannot hold the
//    caller for ever;
//  - translation of every RPC failure into BackupClientException (transport
//    400, protocol 102, service error its own code) with a Warning line.
//    A reply that lacks a required field is a protocol failure too.
//    Other exceptions (RpcInternalError, a BackupClientException from the
//    stub, anything else) pass unchanged and unlogged.
//
// Ownership and threads: the stub is not owned; it belongs to the client that
// made the value, and no copy may be used after that client is gone. Calls
// block the calling thread (channel I/O and the retry pauses); copies of
// one client's RemoteCall must not be used from two threads at once.

#include <chrono>
#include <string>
#include <thread>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/service.h>

#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "OpenBackupApi/BackupClientException.h"
#include "Services.pb.h"
#include "foundation/Logger.h"

namespace BackupApi {

// The wait before a transport failure is retried, unless the caller sets
// another.
constexpr std::chrono::milliseconds kRemoteCallRetryPause{1000};

namespace remote_call_detail {

// The reply time-out of an attempt that starts now, in a call that began at
// `start` with a budget of `timeoutSeconds`: what is left of the budget in
// whole seconds, rounded up, and at least one second. The first attempt
// gets the whole time-out.
std::chrono::milliseconds AttemptReplyTimeout(std::chrono::steady_clock::time_point start, int timeoutSeconds);

// "BackupApi::RemoteCall<class BackupMessages::EmptyRequest,class
// BackupMessages::StatusResponse,class BackupServices::CommunicationService>
// ::CallMethod" (on one line) for the three types' descriptors.
std::string FunctionText(const google::protobuf::Descriptor* request, const google::protobuf::Descriptor* response,
                         const google::protobuf::ServiceDescriptor* service);

// "[<function>] <requestType> processing <what>." at Debug.
void WriteStepLine(ILogger& logger, const std::string& function, const std::string& requestType,
                   const char* what);

// Raises RpcProtocolError naming the reply's type and its missing fields.
[[noreturn]] void ThrowIncompleteReply(const google::protobuf::Message& response);

// Called inside a catch block: rethrows the exception being handled as a
// BackupClientException after a Warning line when it is an RpcTransportError
// (400), an RpcProtocolError (102) or an RpcLogicalError (its code);
// rethrows any other exception unchanged.
[[noreturn]] void RethrowTranslated(ILogger& logger, const std::string& function, const std::string& requestType);

}  // namespace remote_call_detail

template <class Service>
class BasicRemoteCall {
public:
    // A service method as protobuf generates it.
    template <class Request, class Response>
    using Method = void (Service::*)(google::protobuf::RpcController*, const Request*, Response*,
                                     google::protobuf::Closure*);

    // The most re-authorisations, and separately the most take-control
    // steps, within one call.
    static constexpr int kMaxRecoveries = 3;

    // `stub` is not owned. A null `logger` writes to the process-wide one.
    // `retryPause` is the wait before a transport failure is retried.
    // `channel`, when given, is the stub's channel (not owned): each attempt
    // sets its reply time-out there. Without it the channel keeps its own.
    BasicRemoteCall(Service* stub, int timeoutSeconds, ILogger* logger = nullptr,
                    std::chrono::milliseconds retryPause = kRemoteCallRetryPause,
                    RpcClientChannel* channel = nullptr)
        : stub_(stub), timeoutSeconds_(timeoutSeconds), logger_(logger), retryPause_(retryPause), channel_(channel) {}

    // Runs `method` on the stub with `request`; the reply is left in
    // `response`. Failures leave as described at the top of this file.
    template <class Request, class Response>
    void CallMethod(Method<Request, Response> method, const Request* request, Response* response) const {
        ILogger& logger = Logger();
        const std::string& function = FunctionTextOf<Request, Response>();
        const std::string& requestType = Request::descriptor()->full_name();
        try {
            remote_call_detail::WriteStepLine(logger, function, requestType, "started");
            CallWithRetry(method, request, response);
            remote_call_detail::WriteStepLine(logger, function, requestType, "finished");
        } catch (const RpcException&) {
            remote_call_detail::RethrowTranslated(logger, function, requestType);
        }
    }

    // The retry loop that CallMethod runs between its two Debug lines.
    template <class Request, class Response>
    void CallWithRetry(Method<Request, Response> method, const Request* request, Response* response) const {
        const auto start = std::chrono::steady_clock::now();
        bool transportFailureSeen = false;
        int reauthorisations = 0;
        int takeControls = 0;
        for (;;) {
            enum { kNone, kReauthorise, kTakeControl, kRetry } next = kNone;
            LimitAttempt(start);
            try {
                (stub_->*method)(nullptr, request, response, nullptr);
                // The channel takes an empty body as a reply without
                // fields; one that lacks a required field is as malformed
                // as a body that fails to parse.
                if (!response->IsInitialized()) remote_call_detail::ThrowIncompleteReply(*response);
                return;
            } catch (const RpcLogicalError& e) {
                if (e.GetCode() == kErrorAuthentication && reauthorisations < kMaxRecoveries) {
                    next = kReauthorise;
                } else if (e.GetCode() == kErrorControlIntercepted && transportFailureSeen &&
                           takeControls < kMaxRecoveries) {
                    next = kTakeControl;
                } else {
                    throw;
                }
            } catch (const RpcTransportError&) {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
                if (wholeSeconds > timeoutSeconds_) throw;
                next = kRetry;
            }
            // Recovery runs outside the handler, so that its own failure
            // leaves as a fresh exception.
            if (next == kReauthorise) {
                ++reauthorisations;
                LimitAttempt(start);
                stub_->Authorize(nullptr, nullptr, nullptr, nullptr);
            } else if (next == kTakeControl) {
                ++takeControls;
                BackupMessages::TakeControlRequest takeControl;
                takeControl.set_control(true);
                BackupMessages::EmptyResponse empty;
                LimitAttempt(start);
                stub_->TakeControl(nullptr, &takeControl, &empty, nullptr);
            } else {
                std::this_thread::sleep_for(retryPause_);
                transportFailureSeen = true;
            }
        }
    }

    Service* GetStub() const { return stub_; }
    int GetTimeoutSeconds() const { return timeoutSeconds_; }
    std::chrono::milliseconds GetRetryPause() const { return retryPause_; }
    // Null when the process-wide logger is used.
    ILogger* GetLogger() const { return logger_; }

    // The text that names the (Request, Response, Service) instance in every
    // line it writes; built once per instance from the descriptors.
    template <class Request, class Response>
    static const std::string& FunctionTextOf() {
        static const std::string text = remote_call_detail::FunctionText(
            Request::descriptor(), Response::descriptor(), Service::descriptor());
        return text;
    }

private:
    ILogger& Logger() const { return LoggerOrDefault(logger_); }

    // Each attempt waits for its reply no longer than what is left of the
    // time budget, so that a service that takes requests and never answers
    // cannot hold a retry for a whole time-out more.
    void LimitAttempt(std::chrono::steady_clock::time_point start) const {
        if (channel_ == nullptr) return;
        channel_->SetReplyTimeout(remote_call_detail::AttemptReplyTimeout(start, timeoutSeconds_));
    }

    Service* stub_;
    int timeoutSeconds_;
    ILogger* logger_;
    std::chrono::milliseconds retryPause_;
    RpcClientChannel* channel_;
};

// The value that every object of the client library holds.
using RemoteCall = BasicRemoteCall<BackupServices::CommunicationService>;

}  // namespace BackupApi
