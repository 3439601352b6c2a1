/*
 * Walks one request through its size digits, header and body using a single RpcReceiveBuffer.
 * PrepareRead hands out the buffer's room and Commit records the bytes. When a part is complete,
 * PartComplete unscrambles it, decodes it and Expects the next part. Once the request is complete
 * the buffer keeps the body, until Restart trims the buffer and waits for the next digits.
 */
#include "CommunicationObsolete/RpcRequestReader.h"

#include "CommunicationObsolete/RpcExceptions.h"

RpcRequestReader::RpcRequestReader(int encryptionType, std::size_t maxBodySize)
    : encryptionType_(encryptionType), maxBodySize_(maxBodySize) {
    CheckEncryptionType(encryptionType);
    Restart();
}

void RpcRequestReader::Restart() {
    stage_ = Stage::Digits;
    header_.reset();
    buffer_.Release(kRpcKeptCapacity);
    buffer_.Expect(kRpcHeaderSizeDigits);
}

char* RpcRequestReader::PrepareRead(std::size_t* count) {
    if (stage_ == Stage::Complete) {
        // Whatever arrives now lies beyond the request; give it room so that
        // Commit can report it.
        *count = 1;
        return &beyond_;
    }
    return buffer_.Room(count);
}

bool RpcRequestReader::Commit(std::size_t count) {
    if (stage_ == Stage::Complete) {
        // A read of nothing after completion is not an error.
        if (count == 0) return true;
        ThrowRpcProtocolError(MessageStream::Create() << "Received data beyond request message.");
    }
    buffer_.Commit(count);
    if (!buffer_.IsComplete()) return false;
    return PartComplete();
}

bool RpcRequestReader::PartComplete() {
    // Each part is unscrambled on its own, from key byte 0.
    buffer_.Unscramble(encryptionType_);
    switch (stage_) {
    case Stage::Digits: {
        const int headerSize = DecodeHeaderSize(buffer_.Contiguous());
        // A header always holds the method name and size, so "000" cannot
        // start a request.
        if (headerSize == 0) ThrowRpcProtocolError(MessageStream::Create() << "Header size cannot be zero.");
        stage_ = Stage::Header;
        buffer_.Expect(static_cast<std::size_t>(headerSize));
        return false;
    }
    case Stage::Header: {
        header_ = std::make_unique<Rpc::RequestHeader>();
        buffer_.ParseInto(header_.get());
        const int bodySize = header_->header().messagesize();
        // The size is checked while still an int, because casting a negative size to size_t would
        // turn it into a huge length.
        if (bodySize < 0) {
            ThrowRpcProtocolError(MessageStream::Create() << "Invalid message size (" << bodySize << ").");
        }
        if (static_cast<std::size_t>(bodySize) > maxBodySize_) {
            ThrowRpcProtocolError(MessageStream::Create() << "Message size (" << bodySize
                                                          << ") is above the limit (" << maxBodySize_ << ").");
        }
        // Expect runs before the zero check, so an empty body leaves GetBodySize at 0.
        buffer_.Expect(static_cast<std::size_t>(bodySize));
        if (bodySize == 0) {
            stage_ = Stage::Complete;
            return true;
        }
        stage_ = Stage::Body;
        return false;
    }
    case Stage::Body:
        stage_ = Stage::Complete;
        return true;
    // Not reached, because Commit returns before PartComplete once the request is complete.
    case Stage::Complete:
        break;
    }
    return true;
}
