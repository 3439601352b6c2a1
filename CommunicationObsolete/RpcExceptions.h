#pragma once
// The exceptions of the RPC transport. Every failure of a channel, a frame or
// a served call is one of four kinds, told apart by type alone. Only
// RpcLogicalError carries a code: the error code that the called service gave.

#include <exception>
#include <string>

#include <boost/system/error_code.hpp>

#include "foundation/Exception.h"

class RpcException : public std::exception {
public:
    explicit RpcException(std::string message);
    RpcException(const RpcException&) = default;
    RpcException& operator=(const RpcException&) = default;
    ~RpcException() override;

    const char* what() const noexcept override;

private:
    std::string message_;
};

// The connection failed: resolving, connecting, reading or writing, or the
// peer reported a transport error.
class RpcTransportError : public RpcException {
public:
    explicit RpcTransportError(std::string message);
};

// The bytes or messages were wrong, or the peer reported a protocol error.
class RpcProtocolError : public RpcException {
public:
    explicit RpcProtocolError(std::string message);
};

// The called service refused the call with its own code and text.
class RpcLogicalError : public RpcException {
public:
    RpcLogicalError(std::string message, int code);
    int GetCode() const { return code_; }

private:
    int code_;
};

// A fault in the transport's own set-up.
class RpcInternalError : public RpcException {
public:
    explicit RpcInternalError(std::string message);
};

// Throw the named exception with the text composed in the stream; the
// stream's code is not used.
[[noreturn]] void ThrowRpcProtocolError(MessageStream stream);
[[noreturn]] void ThrowRpcTransportError(MessageStream stream);
[[noreturn]] void ThrowRpcInternalError(MessageStream stream);

// Throws RpcTransportError "<text>: <the error's message>" when `error` is
// set; returns otherwise.
void CheckTransportError(const std::string& text, const boost::system::error_code& error);
