#include "OpenBackupApi/RemoteCall.h"

#include "foundation/CaseAndTrim.h"

#include <algorithm>
#include <chrono>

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

// A service's error text may hold line breaks; the log line stays one line.
void WriteFailureLine(ILogger& logger, const std::string& function, const std::string& requestType,
                      const std::exception& error) {
    LogRecord(logger, LogLevelWarning) << "[" << function << "] " << requestType
                                       << " processing failed: " << SingleLine(error.what());
}

}  // namespace

std::string FunctionText(const google::protobuf::Descriptor* request, const google::protobuf::Descriptor* response,
                         const google::protobuf::ServiceDescriptor* service) {
    return "BackupApi::RemoteCall<" + ClassText(request->full_name()) + "," + ClassText(response->full_name()) +
           "," + ClassText(service->full_name()) + ">::CallMethod";
}

void WriteStepLine(ILogger& logger, const std::string& function, const std::string& requestType,
                   const char* what) {
    LogRecord(logger, LogLevelDebug) << "[" << function << "] " << requestType << " processing " << what << ".";
}

void ThrowIncompleteReply(const google::protobuf::Message& response) {
    throw RpcProtocolError("Message '" + response.GetTypeName() +
                           "' is missing required fields: " + response.InitializationErrorString());
}

void RethrowTranslated(ILogger& logger, const std::string& function, const std::string& requestType) {
    try {
        throw;
    } catch (const RpcTransportError& e) {
        WriteFailureLine(logger, function, requestType, e);
        throw BackupClientException(e.what(), kErrorServiceUnreachable);
    } catch (const RpcProtocolError& e) {
        WriteFailureLine(logger, function, requestType, e);
        throw BackupClientException(e.what(), kErrorProtocol);
    } catch (const RpcLogicalError& e) {
        LogRecord(logger, LogLevelWarning) << "[" << function << "] " << requestType
                                           << " processing failed: " << SingleLine(e.what()) << " ("
                                           << e.GetCode() << ")";
        throw BackupClientException(e.what(), e.GetCode());
    }
}

std::chrono::milliseconds AttemptReplyTimeout(std::chrono::steady_clock::time_point start, int timeoutSeconds) {
    const auto left = start + std::chrono::seconds(timeoutSeconds) - std::chrono::steady_clock::now();
    return std::max<std::chrono::milliseconds>(std::chrono::ceil<std::chrono::seconds>(left), std::chrono::seconds(1));
}

}  // namespace remote_call_detail
}  // namespace BackupApi
