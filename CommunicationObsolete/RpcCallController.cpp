/*
 * Implements a protobuf RpcController that only records a failure: SetFailed stores the reason and
 * then throws, so Failed and ErrorText see it only on a controller kept past the exception. Reset
 * clears nothing, IsCanceled is always false, and StartCancel and NotifyOnCancel do nothing.
 */
#include "CommunicationObsolete/RpcCallController.h"

#include "CommunicationObsolete/RpcExceptions.h"

RpcCallController::RpcCallController() = default;

RpcCallController::~RpcCallController() = default;

void RpcCallController::Reset() {}

bool RpcCallController::Failed() const { return !failureText_.empty(); }

std::string RpcCallController::ErrorText() const { return failureText_; }

void RpcCallController::StartCancel() {}

void RpcCallController::SetFailed(const std::string& reason) {
    failureText_ = reason;
    ThrowRpcProtocolError(MessageStream::Create() << "Protobuf error '" << reason << "'.");
}

bool RpcCallController::IsCanceled() const { return false; }

void RpcCallController::NotifyOnCancel(google::protobuf::Closure*) {}
