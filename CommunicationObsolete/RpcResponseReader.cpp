#include "CommunicationObsolete/RpcResponseReader.h"

#include <algorithm>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcHeader.pb.h"

RpcByteSource::~RpcByteSource() = default;

RpcResponseReader::RpcResponseReader(RpcByteSource& source, int encryptionType)
    : source_(source), encryptionType_(encryptionType) {}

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

std::string RpcResponseReader::ReadPart(std::size_t size) {
    CheckEncryptionType(encryptionType_);
    // The size comes from the peer: never reserve more than has arrived plus
    // one piece, so that a bogus size costs nothing until its bytes come.
    std::string part;
    while (part.size() < size) {
        const std::size_t piece = std::min(size - part.size(), kRpcTransferPiece);
        const std::size_t at = part.size();
        part.resize(at + piece);
        source_.Receive(&part[at], piece);
    }
    UnscrambleBuffer(part.data(), part.size(), encryptionType_);
    return part;
}

void RpcResponseReader::ReadMessage(google::protobuf::Message* message, int size) {
    if (size == 0) return;
    if (size < 0) {
        ThrowRpcProtocolError(MessageStream::Create()
                              << "Invalid size (" << size << ") of message '" << message->GetTypeName() << "'.");
    }
    const std::string part = ReadPart(static_cast<std::size_t>(size));
    ParseMessage(message, part.data(), part.size());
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
        if (bodySize == 0) {
            inSync_ = true;
            return;
        }
        const std::string body = ReadPart(static_cast<std::size_t>(bodySize));
        inSync_ = true;
        ParseMessage(response, body.data(), body.size());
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
