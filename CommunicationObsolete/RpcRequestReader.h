#pragma once
// The server's reader of requests: a state machine that the connection feeds
// with the bytes of its asynchronous reads, and that tests and fuzzers feed
// without a socket. It walks through the size digits, the header and the body
// and reports when a whole request is in hand.

#include <cstddef>
#include <memory>

#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcReceiveBuffer.h"
#include "RpcHeader.pb.h"

class RpcRequestReader {
public:
    // A request whose header announces a body of more than `maxBodySize`
    // bytes is a framing error.
    explicit RpcRequestReader(int encryptionType, std::size_t maxBodySize = kRpcDefaultMaxBodySize);

    // Room for the next read: bytes that the reader needs before it can move
    // on, as many as its buffer holds at that place (RpcReceiveBuffer::Room).
    // `*count` is never 0 while a request is still incomplete.
    char* PrepareRead(std::size_t* count);
    // `count` bytes (at most the prepared count) arrived at the prepared
    // place. Returns true when the request is complete. Framing errors raise
    // RpcProtocolError; the connection must then be closed.
    bool Commit(std::size_t count);

    // The complete request. The body is unscrambled; parse it with
    // RpcReceiveBuffer::ParseInto.
    const Rpc::RequestHeader& GetHeader() const { return *header_; }
    const RpcReceiveBuffer& GetBody() const { return buffer_; }
    std::size_t GetBodySize() const { return buffer_.Size(); }

    // Back to awaiting the size digits of the next request; a buffer that
    // grew for a large message is cut back to kRpcKeptCapacity.
    void Restart();

    std::size_t GetBufferCapacity() const { return buffer_.Capacity(); }

private:
    enum class Stage { Digits, Header, Body, Complete };

    bool PartComplete();

    int encryptionType_;
    std::size_t maxBodySize_;
    Stage stage_ = Stage::Digits;
    RpcReceiveBuffer buffer_;
    std::unique_ptr<Rpc::RequestHeader> header_;
    // Where a byte beyond the complete request lands, to be reported.
    char beyond_ = 0;
};
