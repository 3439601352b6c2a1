/*
 * Implements the compiled core of RemoteCall. CallMethod writes Debug lines around CallWithRetry
 * and hands any RpcException to RethrowTranslated, which turns it into a BackupClientException.
 * CallWithRetry repeats the caller's attempt, recovering from 401 and 402 through the stub and
 * retrying transport failures after a pause. Before each attempt and each recovery step,
 * LimitAttempt shortens the channel's reply time-out using AttemptReplyTimeout. The start time and
 * the counters live only for one call, so copies of a RemoteCall share only the stub and the
 * channel, whose reply time-out each call resets.
 */
#include "OpenBackupApi/RemoteCall.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "OpenBackupApi/BackupClientException.h"
#include "Services.pb.h"
#include "foundation/CaseAndTrim.h"
#include "foundation/Logger.h"

namespace BackupApi {
namespace remote_call_detail {

namespace {

// "BackupMessages.EmptyRequest" -> "class BackupMessages::EmptyRequest".
std::string ClassText(const std::string& fullName) {
    std::string text = "class ";
    for (char c : fullName) {
        if (c == '.') {
            text += "::";
        } else {
            text += c;
        }
    }
    return text;
}

// "[<function>] <requestType> processing <what>." at Debug.
void WriteStepLine(ILogger& logger, const std::string& function, const std::string& requestType,
                   const char* what) {
    LogRecord(logger, LogLevelDebug) << "[" << function << "] " << requestType << " processing " << what << ".";
}

// A service's error text may hold line breaks; the log line stays one line.
void WriteFailureLine(ILogger& logger, const std::string& function, const std::string& requestType,
                      const std::exception& error) {
    LogRecord(logger, LogLevelWarning) << "[" << function << "] " << requestType
                                       << " processing failed: " << SingleLine(error.what());
}

// Raises RpcProtocolError naming the reply's type and its missing fields.
[[noreturn]] void ThrowIncompleteReply(const google::protobuf::Message& response) {
    throw RpcProtocolError("Message '" + response.GetTypeName() +
                           "' is missing required fields: " + response.InitializationErrorString());
}

// Called inside a catch block: rethrows the exception being handled as a
// BackupClientException after a Warning line when it is an RpcTransportError
// (400), an RpcProtocolError (102) or an RpcLogicalError (its code);
// rethrows any other exception unchanged.
[[noreturn]] void RethrowTranslated(ILogger& logger, const std::string& function, const std::string& requestType) {
    try {
        // Rethrowing the exception being handled lets the catch clauses sort it by type; a type
        // none of them names leaves this function unchanged and unlogged.
        throw;
    } catch (const RpcTransportError& e) {
        WriteFailureLine(logger, function, requestType, e);
        throw BackupClientException(e.what(), kErrorServiceUnreachable);
    } catch (const RpcProtocolError& e) {
        WriteFailureLine(logger, function, requestType, e);
        throw BackupClientException(e.what(), kErrorProtocol);
    } catch (const RpcLogicalError& e) {
        // Unlike the other two cases, the line ends with the service's code in parentheses, such
        // as "(401)".
        LogRecord(logger, LogLevelWarning) << "[" << function << "] " << requestType
                                           << " processing failed: " << SingleLine(e.what()) << " ("
                                           << e.GetCode() << ")";
        throw BackupClientException(e.what(), e.GetCode());
    }
}

}  // namespace

std::string FunctionText(const google::protobuf::Descriptor* request, const google::protobuf::Descriptor* response) {
    // The service part always names CommunicationService, whichever request and response
    // descriptors are passed.
    return "BackupApi::RemoteCall<" + ClassText(request->full_name()) + "," + ClassText(response->full_name()) +
           "," + ClassText(BackupServices::CommunicationService::descriptor()->full_name()) + ">::CallMethod";
}

std::chrono::milliseconds AttemptReplyTimeout(std::chrono::steady_clock::time_point start, int timeoutSeconds) {
    // Example: with a 30-second budget and 12.4 s gone, 17.6 s are left, rounded up to 18 s, or
    // 18000 ms; with 32.3 s gone, -2.3 s rounds up to -2 s and the floor raises it to 1 s.
    const auto left = start + std::chrono::seconds(timeoutSeconds) - std::chrono::steady_clock::now();
    return std::max<std::chrono::milliseconds>(std::chrono::ceil<std::chrono::seconds>(left), std::chrono::seconds(1));
}

}  // namespace remote_call_detail

void RemoteCall::CallMethod(const std::string& function, const google::protobuf::Message& request,
                            google::protobuf::Message& response, const Attempt& attempt) const {
    ILogger& logger = LoggerOrDefault(logger_);
    const std::string& requestType = request.GetDescriptor()->full_name();
    try {
        remote_call_detail::WriteStepLine(logger, function, requestType, "started");
        CallWithRetry(attempt, response);
        remote_call_detail::WriteStepLine(logger, function, requestType, "finished");
    } catch (const RpcException&) {
        remote_call_detail::RethrowTranslated(logger, function, requestType);
    }
}

void RemoteCall::CallWithRetry(const Attempt& attempt, google::protobuf::Message& response) const {
    const auto start = std::chrono::steady_clock::now();
    // Set only after a transport retry has paused, so a 402 on the first attempt, or one after
    // only 401 recoveries, is raised unchanged.
    bool transportFailureSeen = false;
    int reauthorisations = 0;
    int takeControls = 0;
    for (;;) {
        enum { kNone, kReauthorise, kTakeControl, kRetry } next = kNone;
        // Set again before every attempt, so each retry waits for less time than the previous one
        // as the budget runs down.
        LimitAttempt(start);
        try {
            attempt();
            // The channel takes an empty body as a reply without fields; one
            // that lacks a required field is as malformed as a body that
            // fails to parse.
            if (!response.IsInitialized()) remote_call_detail::ThrowIncompleteReply(response);
            return;
        } catch (const RpcLogicalError& e) {
            // With kMaxRecoveries at 3, the fourth 401 within one call is raised rather than
            // recovered.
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
            // Example: with a 30-second time-out, a failure at 30.9 s counts as 30 whole seconds
            // and is retried, while one at 31.0 s is raised; a time-out of 0 still retries until a
            // full second has gone.
            if (wholeSeconds > timeoutSeconds_) throw;
            next = kRetry;
        }
        // Recovery runs outside the handler, so that its own failure leaves
        // as a fresh exception.
        if (next == kReauthorise) {
            ++reauthorisations;
            LimitAttempt(start);
            // The counter was already raised, so an Authorize that throws still ends the call with
            // that fresh exception instead of looping.
            stub_->Authorize(nullptr, nullptr, nullptr, nullptr);
        } else if (next == kTakeControl) {
            ++takeControls;
            BackupMessages::TakeControlRequest takeControl;
            takeControl.set_control(true);
            BackupMessages::EmptyResponse empty;
            LimitAttempt(start);
            stub_->TakeControl(nullptr, &takeControl, &empty, nullptr);
        } else {
            // The budget was checked before this pause, so a call can end up to one pause after
            // its time-out.
            std::this_thread::sleep_for(retryPause_);
            transportFailureSeen = true;
        }
    }
}

void RemoteCall::LimitAttempt(std::chrono::steady_clock::time_point start) const {
    // Without a channel the reply wait is left as the channel has it, so one attempt may outlast
    // the budget.
    if (channel_ == nullptr) return;
    channel_->SetReplyTimeout(remote_call_detail::AttemptReplyTimeout(start, timeoutSeconds_));
}

}  // namespace BackupApi
