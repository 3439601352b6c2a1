#pragma once
// The one road by which every client-side object calls the backup service.
//
// A RemoteCall is a small value, {stub, time-out in seconds, logger}, handed
// out by BackupClient::GetRemoteCall and copied into every object that talks
// to the service. CallMethod runs one service method on the stub and adds:
//  - a Debug line before and after the call, naming the (request, response,
//    service) instance and the request's type; never the request's contents;
//  - a retry loop: service error 401 logs in again through the stub's cached
//    credentials, 402 after a transport failure in the same call takes
//    control back, and transport failures are retried once a second while
//    the whole seconds elapsed since the call began (on the monotonic clock)
//    do not exceed the time-out. At most kMaxRecoveries re-authorisations and
//    kMaxRecoveries take-control steps are made in one call, so a service
//    that answers 401 to everything cannot hold the caller for ever;
//  - translation of every RPC failure into BackupClientException (transport
//    400, protocol 102, service error its own code) with a Warning line.
//    A reply that lacks a required field is a protocol failure too.
//    Other exceptions (RpcInternalError, a BackupClientException from the
//    stub, anything else) pass unchanged and unlogged.
//
// Ownership and threads: the stub is not owned; it belongs to the client that
// made the value, and no copy may be used after that client is gone. Calls
// block the calling thread (channel I/O and the 1-second sleeps); copies of
// one client's RemoteCall must not be used from two threads at once.

#include <chrono>
#include <string>
#include <thread>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/service.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "OpenBackupApi/BackupClientException.h"
#include "Services.pb.h"
#include "foundation/Logger.h"

namespace BackupApi {

namespace remote_call_detail {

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
    BasicRemoteCall(Service* stub, int timeoutSeconds, ILogger* logger = nullptr)
        : stub_(stub), timeoutSeconds_(timeoutSeconds), logger_(logger) {}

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
                stub_->Authorize(nullptr, nullptr, nullptr, nullptr);
            } else if (next == kTakeControl) {
                ++takeControls;
                BackupMessages::TakeControlRequest takeControl;
                takeControl.set_control(true);
                BackupMessages::EmptyResponse empty;
                stub_->TakeControl(nullptr, &takeControl, &empty, nullptr);
            } else {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                transportFailureSeen = true;
            }
        }
    }

    Service* GetStub() const { return stub_; }
    int GetTimeoutSeconds() const { return timeoutSeconds_; }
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

    Service* stub_;
    int timeoutSeconds_;
    ILogger* logger_;
};

// The value that every object of the client library holds.
using RemoteCall = BasicRemoteCall<BackupServices::CommunicationService>;

}  // namespace BackupApi
