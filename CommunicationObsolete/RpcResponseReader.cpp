#include "CommunicationObsolete/RpcResponseReader.h"

#include <algorithm>
#include <exception>

#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/message.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcHeader.pb.h"

RpcByteSource::~RpcByteSource() = default;

void RpcByteSource::Receive(char* data, std::size_t count) {
    for (std::size_t received = 0; received < count;) received += ReceiveSome(data + received, count - received);
}

RpcResponseReader::RpcResponseReader(RpcByteSource& source, int encryptionType, std::size_t maxBodySize)
    : source_(source), encryptionType_(encryptionType), maxBodySize_(maxBodySize) {}

void RpcResponseReader::ReadBytes(char* buffer, std::size_t count) {
    CheckEncryptionType(encryptionType_);
    source_.Receive(buffer, count);
    UnscrambleBuffer(buffer, count, encryptionType_);
}

int RpcResponseReader::ReadHeaderSize() {
    char digits[kRpcHeaderSizeDigits];
    ReadBytes(digits, sizeof digits);
    return DecodeHeaderSize(digits);
}

// One part as protobuf's parser reads it: each piece is received into the
// buffer and unscrambled when the parser asks for it, so that parsing goes on
// while later bytes are still arriving. A transport failure ends the stream
// and is raised again by Finish.
class RpcResponseReader::ArrivingPart : public google::protobuf::io::ZeroCopyInputStream {
public:
    ArrivingPart(RpcResponseReader& reader, std::size_t size) : reader_(reader) { reader_.buffer_.Expect(size); }

    bool Next(const void** data, int* size) override {
        if (backedUp_ == 0 && !Receive()) return false;
        *data = last_ + lastSize_ - backedUp_;
        *size = static_cast<int>(backedUp_);
        position_ += backedUp_;
        backedUp_ = 0;
        return true;
    }
    void BackUp(int count) override {
        backedUp_ = static_cast<std::size_t>(count);
        position_ -= backedUp_;
    }
    bool Skip(int count) override {
        std::size_t left = static_cast<std::size_t>(count);
        while (left > 0) {
            if (backedUp_ == 0 && !Receive()) return false;
            const std::size_t step = std::min(left, backedUp_);
            backedUp_ -= step;
            position_ += step;
            left -= step;
        }
        return true;
    }
    std::int64_t ByteCount() const override { return static_cast<std::int64_t>(position_); }

    // Receives whatever the parser left of the part and raises a transport
    // failure that ended the stream.
    void Finish() {
        while (failure_ == nullptr && Receive()) backedUp_ = 0;
        if (failure_ != nullptr) std::rethrow_exception(failure_);
    }

private:
    // The next piece of the part: whatever has arrived, so that the parser
    // starts on it while the following bytes are still on their way.
    bool Receive() {
        if (failure_ != nullptr) return false;
        RpcReceiveBuffer& buffer = reader_.buffer_;
        std::size_t count = 0;
        char* place = buffer.Room(&count);
        if (place == nullptr) return false;
        try {
            count = reader_.source_.ReceiveSome(place, count);
        } catch (...) {
            failure_ = std::current_exception();
            return false;
        }
        ScrambleBufferFrom(place, count, reader_.encryptionType_, received_);
        buffer.Commit(count);
        received_ += count;
        last_ = place;
        lastSize_ = count;
        backedUp_ = count;
        return true;
    }

    RpcResponseReader& reader_;
    const char* last_ = nullptr;
    std::size_t lastSize_ = 0;
    std::size_t backedUp_ = 0;  // bytes at the end of the last piece not yet read
    std::size_t position_ = 0;
    std::size_t received_ = 0;
    std::exception_ptr failure_;
};

void RpcResponseReader::ReadMessage(google::protobuf::Message* message, int size) {
    if (size == 0) return;
    if (size < 0) {
        ThrowRpcProtocolError(MessageStream::Create()
                              << "Invalid size (" << size << ") of message '" << message->GetTypeName() << "'.");
    }
    CheckEncryptionType(encryptionType_);
    ArrivingPart part(*this, static_cast<std::size_t>(size));
    std::exception_ptr unparsed;
    try {
        ParseMessage(message, &part);
    } catch (const RpcProtocolError&) {
        unparsed = std::current_exception();
    }
    part.Finish();
    if (unparsed != nullptr) std::rethrow_exception(unparsed);
}

void RpcResponseReader::ReadResponse(google::protobuf::Message* response) {
    inSync_ = false;
    const int headerSize = ReadHeaderSize();
    Rpc::ResponseHeader header;
    ReadMessage(&header, headerSize);

    if (header.succeeded()) {
        const int bodySize = header.header().messagesize();
        if (bodySize < 0) {
            ThrowRpcProtocolError(MessageStream::Create()
                                  << "Invalid size (" << bodySize << ") of message '"
                                  << response->GetTypeName() << "'.");
        }
        if (static_cast<std::size_t>(bodySize) > maxBodySize_) {
            ThrowRpcProtocolError(MessageStream::Create()
                                  << "Size (" << bodySize << ") of message '" << response->GetTypeName()
                                  << "' is above the limit (" << maxBodySize_ << ").");
        }
        if (bodySize == 0) {
            inSync_ = true;
            return;
        }
        try {
            ReadMessage(response, bodySize);
        } catch (const RpcProtocolError&) {
            inSync_ = true;  // the body was read whole; only its content was wrong
            throw;
        }
        inSync_ = true;
        return;
    }

    inSync_ = true;
    switch (header.exceptiontype()) {
    case Rpc::ResponseHeader::RpcProtocolError:
        throw RpcProtocolError(header.errortext());
    case Rpc::ResponseHeader::RpcTransportError:
        throw RpcTransportError(header.errortext());
    case Rpc::ResponseHeader::RpcLogicalError:
    default:
        throw RpcLogicalError(header.errortext(), header.errorcode());
    }
}
