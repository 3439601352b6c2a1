#pragma once
// The one road by which every client-side object calls the backup service.
//
// A RemoteCall is a small value, {stub, time-out in seconds, logger, retry
// pause, the stub's channel}, handed out by BackupClient::GetRemoteCall and
// copied into every object that talks to the service. One operation reads
//     auto reply = call.Call(&CommunicationService::GetStatus, request);
// Call runs one service method on the stub and adds:
//  - a Debug line before and after the call, naming the (request, response,
//    service) type triple and the request's type; never the request's
//    contents;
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
// The template below only makes the attempt (one run of the stub's method)
// and hands it to the loop, which is compiled once in RemoteCall.cpp. A file
// that names a service method includes "Services.pb.h" itself; this header
// does not, so the model's headers stay free of the generated service.
//
// Ownership and threads: the stub is not owned; it belongs to the client that
// made the value, and no copy may be used after that client is gone. Calls
// block the calling thread (channel I/O and the retry pauses); copies of
// one client's RemoteCall must not be used from two threads at once.

#include <chrono>
#include <functional>
#include <string>

#include <google/protobuf/message.h>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/RemoteCallDefaults.h"

class ILogger;
class RpcClientChannel;

namespace google {
namespace protobuf {
class Closure;
class RpcController;
}  // namespace protobuf
}  // namespace google

namespace BackupServices {
class CommunicationService;
}  // namespace BackupServices

namespace BackupApi {

namespace remote_call_detail {

// The reply time-out of an attempt that starts now, in a call that began at
// `start` with a budget of `timeoutSeconds`: what is left of the budget in
// whole seconds, rounded up, and at least one second. The first attempt
// gets the whole time-out.
std::chrono::milliseconds AttemptReplyTimeout(std::chrono::steady_clock::time_point start, int timeoutSeconds);

// "BackupApi::RemoteCall<class BackupMessages::EmptyRequest,class
// BackupMessages::StatusResponse,class BackupServices::CommunicationService>
// ::CallMethod" (on one line) for the request's and the response's
// descriptors. The text is the one the log lines have always carried.
std::string FunctionText(const google::protobuf::Descriptor* request, const google::protobuf::Descriptor* response);

}  // namespace remote_call_detail

class RemoteCall {
public:
    using Service = BackupServices::CommunicationService;

    // A service method as protobuf generates it.
    template <class Request, class Response>
    using Method = void (Service::*)(google::protobuf::RpcController*, const Request*, Response*,
                                     google::protobuf::Closure*);

    // One run of a service method that leaves its reply in the response
    // handed to CallMethod. It raises what the stub raises.
    using Attempt = std::function<void()>;

    // The most re-authorisations, and separately the most take-control
    // steps, within one call.
    static constexpr int kMaxRecoveries = 3;

    // `stub` is not owned. A null `logger` writes to the process-wide one.
    // `retryPause` is the wait before a transport failure is retried.
    // `channel`, when given, is the stub's channel (not owned): each attempt
    // sets its reply time-out there. Without it the channel keeps its own.
    RemoteCall(Service* stub, int timeoutSeconds, ILogger* logger = nullptr,
               std::chrono::milliseconds retryPause = kRemoteCallRetryPause, RpcClientChannel* channel = nullptr)
        : stub_(stub), timeoutSeconds_(timeoutSeconds), logger_(logger), retryPause_(retryPause), channel_(channel) {}

    // Runs `method` on the stub with `request` and returns the reply.
    // Failures leave as described at the top of this file.
    template <class Request, class Response>
    Response Call(Method<Request, Response> method, const Request& request) const {
        Response response;
        CallMethod(method, &request, &response);
        return response;
    }

    // The same for a method whose request has no fields set.
    template <class Request, class Response>
    Response Call(Method<Request, Response> method) const {
        return Call(method, Request());
    }

    // The same with the caller's response object, which receives the reply
    // (the documented form of the call; Call reads better).
    template <class Request, class Response>
    void CallMethod(Method<Request, Response> method, const Request* request, Response* response) const {
        CallMethod(FunctionTextOf<Request, Response>(), *request, *response,
                   [this, method, request, response] { (stub_->*method)(nullptr, request, response, nullptr); });
    }

    Service* GetStub() const { return stub_; }
    int GetTimeoutSeconds() const { return timeoutSeconds_; }
    std::chrono::milliseconds GetRetryPause() const { return retryPause_; }
    // Null when the process-wide logger is used.
    ILogger* GetLogger() const { return logger_; }

    // The text that names the (Request, Response, Service) triple in every
    // line a call writes; built once per pair from the descriptors.
    template <class Request, class Response>
    static const std::string& FunctionTextOf() {
        static const std::string text =
            remote_call_detail::FunctionText(Request::descriptor(), Response::descriptor());
        return text;
    }

private:
    // The non-template core of CallMethod, compiled once: the two Debug
    // lines around the retry loop and the translation of failures.
    // `attempt` fills `response`, whose completeness the loop checks after
    // each attempt.
    void CallMethod(const std::string& function, const google::protobuf::Message& request,
                    google::protobuf::Message& response, const Attempt& attempt) const;
    // The retry loop that CallMethod runs between its two Debug lines.
    void CallWithRetry(const Attempt& attempt, google::protobuf::Message& response) const;
    // Each attempt waits for its reply no longer than what is left of the
    // time budget, so that a service that takes requests and never answers
    // cannot hold a retry for a whole time-out more.
    void LimitAttempt(std::chrono::steady_clock::time_point start) const;

    Service* stub_;
    int timeoutSeconds_;
    ILogger* logger_;
    std::chrono::milliseconds retryPause_;
    RpcClientChannel* channel_;
};

}  // namespace BackupApi
