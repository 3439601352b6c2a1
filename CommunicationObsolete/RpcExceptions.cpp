/*
 * Defines the four RPC exception kinds over one base that keeps the message text, and the helpers
 * that raise them from the text composed in a MessageStream.
 */
#include "CommunicationObsolete/RpcExceptions.h"

#include <utility>

RpcException::RpcException(std::string message) : message_(std::move(message)) {}

RpcException::~RpcException() = default;

// The pointer stays valid only while this exception object lives, since it points into the stored
// message.
const char* RpcException::what() const noexcept { return message_.c_str(); }

RpcTransportError::RpcTransportError(std::string message) : RpcException(std::move(message)) {}

RpcProtocolError::RpcProtocolError(std::string message) : RpcException(std::move(message)) {}

RpcLogicalError::RpcLogicalError(std::string message, int code)
    : RpcException(std::move(message)), code_(code) {}

RpcInternalError::RpcInternalError(std::string message) : RpcException(std::move(message)) {}

void ThrowRpcProtocolError(MessageStream stream) { throw RpcProtocolError(stream.GetText()); }

void ThrowRpcTransportError(MessageStream stream) { throw RpcTransportError(stream.GetText()); }

void ThrowRpcInternalError(MessageStream stream) { throw RpcInternalError(stream.GetText()); }

// With text "Connect" and a refused connection, the message reads "Connect: " followed by the
// error's system text.
void CheckTransportError(const std::string& text, const boost::system::error_code& error) {
    if (!error) return;
    ThrowRpcTransportError(MessageStream::Create() << text << ": " << error.message());
}
