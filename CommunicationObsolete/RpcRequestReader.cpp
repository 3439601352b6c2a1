#include "CommunicationObsolete/RpcRequestReader.h"

#include <algorithm>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"

RpcRequestReader::RpcRequestReader(int encryptionType) : encryptionType_(encryptionType) {
    CheckEncryptionType(encryptionType);
    Restart();
}

void RpcRequestReader::ResizeBuffer(std::size_t size) {
    if (buffer_.capacity() > kRpcKeptCapacity && size < buffer_.capacity()) {
        std::vector<char> fresh;
        fresh.reserve(kRpcKeptCapacity);
        buffer_.swap(fresh);
    }
    buffer_.resize(size);
}

void RpcRequestReader::Restart() {
    stage_ = Stage::Digits;
    header_.reset();
    expected_ = kRpcHeaderSizeDigits;
    filled_ = 0;
    ResizeBuffer(kRpcHeaderSizeDigits);
}

char* RpcRequestReader::PrepareRead(std::size_t* count) {
    if (stage_ == Stage::Complete) {
        // Whatever arrives now lies beyond the request; give it room so that
        // Commit can report it.
        *count = 1;
        if (buffer_.size() < expected_ + 1) buffer_.resize(expected_ + 1);
        return buffer_.data() + expected_;
    }
    *count = std::min(expected_ - filled_, kRpcTransferPiece);
    // The buffer grows only by what the next read brings, so that a size
    // announced by the peer costs memory only as its bytes arrive.
    if (buffer_.size() < filled_ + *count) buffer_.resize(filled_ + *count);
    return buffer_.data() + filled_;
}

bool RpcRequestReader::Commit(std::size_t count) {
    if (stage_ == Stage::Complete) {
        if (count == 0) return true;
        ThrowRpcProtocolError(MessageStream::Create() << "Received data beyond request message.");
    }
    filled_ += std::min(count, expected_ - filled_);
    if (filled_ < expected_) return false;
    return PartComplete();
}

bool RpcRequestReader::PartComplete() {
    UnscrambleBuffer(buffer_.data(), expected_, encryptionType_);
    switch (stage_) {
    case Stage::Digits: {
        const int headerSize = DecodeHeaderSize(buffer_.data());
        // A header always holds the method name and size, so "000" cannot
        // start a request.
        if (headerSize == 0) ThrowRpcProtocolError(MessageStream::Create() << "Header size cannot be zero.");
        stage_ = Stage::Header;
        expected_ = static_cast<std::size_t>(headerSize);
        filled_ = 0;
        ResizeBuffer(expected_);
        return false;
    }
    case Stage::Header: {
        header_ = std::make_unique<Rpc::RequestHeader>();
        ParseMessage(header_.get(), buffer_.data(), expected_);
        const int bodySize = header_->header().messagesize();
        if (bodySize < 0) {
            ThrowRpcProtocolError(MessageStream::Create() << "Invalid message size (" << bodySize << ").");
        }
        expected_ = static_cast<std::size_t>(bodySize);
        filled_ = 0;
        ResizeBuffer(std::min(expected_, kRpcTransferPiece));
        if (expected_ == 0) {
            stage_ = Stage::Complete;
            return true;
        }
        stage_ = Stage::Body;
        return false;
    }
    case Stage::Body:
        stage_ = Stage::Complete;
        return true;
    case Stage::Complete:
        break;
    }
    return true;
}
