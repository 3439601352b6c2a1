#pragma once
// The server's reader of requests: a state machine that the connection feeds
// with the bytes of its asynchronous reads, and that tests and fuzzers feed
// without a socket. It walks through the size digits, the header and the body
// and reports when a whole request is in hand.

#include <cstddef>
#include <memory>
#include <vector>

#include "RpcHeader.pb.h"

class RpcRequestReader {
public:
    explicit RpcRequestReader(int encryptionType);

    // Room for the next read: at most kRpcTransferPiece bytes, all of which
    // the reader needs before it can move on. `*count` is never 0 while a
    // request is still incomplete.
    char* PrepareRead(std::size_t* count);
    // `count` bytes (at most the prepared count) arrived at the prepared
    // place. Returns true when the request is complete. Framing errors raise
    // RpcProtocolError; the connection must then be closed.
    bool Commit(std::size_t count);

    // The complete request.
    const Rpc::RequestHeader& GetHeader() const { return *header_; }
    const char* GetBody() const { return buffer_.data(); }
    std::size_t GetBodySize() const { return expected_; }

    // Back to awaiting the size digits of the next request; a buffer that
    // grew for a large message is cut back.
    void Restart();

    std::size_t GetBufferCapacity() const { return buffer_.capacity(); }

private:
    enum class Stage { Digits, Header, Body, Complete };

    void ResizeBuffer(std::size_t size);
    bool PartComplete();

    int encryptionType_;
    Stage stage_ = Stage::Digits;
    std::vector<char> buffer_;
    std::size_t expected_ = 0;  // bytes of the current part
    std::size_t filled_ = 0;    // bytes of it that arrived
    std::unique_ptr<Rpc::RequestHeader> header_;
};
