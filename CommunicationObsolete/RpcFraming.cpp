/*
 * Encodes and decodes the pieces of an RPC frame: the three header-size digits, the per-connection
 * encryption type, XOR scrambling with the process-wide key, and protobuf serialization and
 * parsing that turn library failures into RpcProtocolError. All scrambling shares one key, read on
 * first use. A part read in pieces is scrambled with its offset, so the key position carries on
 * across pieces. CutUtf8 trims text without splitting a UTF-8 sequence.
 */
#include "CommunicationObsolete/RpcFraming.h"

#include <climits>

#include <google/protobuf/message.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "foundation/BuiltInKeys.h"

namespace {

const std::string& TransportKey() {
    // Read once: every frame of the process uses the same key.
    static const std::string key = GetRpcScrambleKey();
    return key;
}

}  // namespace

int EncryptionTypeFor(const boost::asio::ip::address& peer) {
    static const boost::asio::ip::address_v4 loopback = boost::asio::ip::make_address_v4("127.0.0.1");
    if (peer.is_v4()) return peer.to_v4() == loopback ? kRpcPlain : kRpcScrambled;
    const boost::asio::ip::address_v6 v6 = peer.to_v6();
    if (v6.is_v4_mapped() &&
        boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6) == loopback) {
        return kRpcPlain;
    }
    return kRpcScrambled;
}

void EncodeHeaderSize(std::size_t size, char* digits) {
    if (size > kRpcMaxHeaderSize) {
        ThrowRpcProtocolError(MessageStream::Create()
                              << "Header size cannot be more than " << kRpcHeaderSizeDigits << " digits.");
    }
    // For 42 the digits are '0', '4', '2'; the range check above keeps size / 100 to a single
    // digit.
    digits[0] = static_cast<char>('0' + size / 100);
    digits[1] = static_cast<char>('0' + size / 10 % 10);
    digits[2] = static_cast<char>('0' + size % 10);
}

int DecodeHeaderSize(const char* digits) {
    int size = 0;
    for (std::size_t i = 0; i < kRpcHeaderSizeDigits; ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9') {
            ThrowRpcProtocolError(MessageStream::Create() << "Header size contains non-ASCII symbols.");
        }
        // "042" accumulates 0, then 4, then 42; signs and spaces are refused, so the result is
        // always 0 to 999.
        size = size * 10 + (c - '0');
    }
    return size;
}

void CheckEncryptionType(int encryptionType) {
    if (encryptionType != kRpcPlain && encryptionType != kRpcScrambled) {
        ThrowRpcInternalError(MessageStream::Create()
                              << "Unsupported encryption type (" << encryptionType << ")");
    }
}

void ScrambleBuffer(char* bytes, std::size_t length, int encryptionType) {
    ScrambleBufferFrom(bytes, length, encryptionType, 0);
}

void ScrambleBufferFrom(char* bytes, std::size_t length, int encryptionType, std::size_t position) {
    CheckEncryptionType(encryptionType);
    if (encryptionType == kRpcPlain) return;
    const std::string& key = TransportKey();
    // The key index continues from the part's offset: with a 10-byte key, a piece starting at byte
    // 13 begins at key byte 3, as it would have if the part had been scrambled whole.
    std::size_t k = position % key.size();
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] ^= key[k];
        if (++k == key.size()) k = 0;
    }
}

void UnscrambleBuffer(char* bytes, std::size_t length, int encryptionType) {
    ScrambleBuffer(bytes, length, encryptionType);
}

void ThrowSerializeFailure(const google::protobuf::Message& message) {
    if (message.IsInitialized()) {
        ThrowRpcProtocolError(MessageStream::Create()
                              << "Failed to serialize message '" << message.GetTypeName() << "'.");
    }
    ThrowRpcProtocolError(MessageStream::Create() << "Message '" << message.GetTypeName()
                                                  << "' is partially initialized: "
                                                  << message.InitializationErrorString());
}

void SerializeMessage(const google::protobuf::Message& message, char* buffer, std::size_t size) {
    if (size == 0) return;
    // The protobuf array API takes an int length. Partial serialization does not itself fail on
    // missing required fields; when the write does fail, ThrowSerializeFailure names those fields
    // if any are missing.
    if (size > static_cast<std::size_t>(INT_MAX) ||
        !message.SerializePartialToArray(buffer, static_cast<int>(size))) {
        ThrowSerializeFailure(message);
    }
}

namespace {

[[noreturn]] void ThrowParseFailure(const google::protobuf::Message& message) {
    ThrowRpcProtocolError(MessageStream::Create() << "Failed to deserialize message '" << message.GetTypeName()
                                                  << "'.");
}

}  // namespace

void ParseMessage(google::protobuf::Message* message, const char* bytes, std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX) || !message->ParseFromArray(bytes, static_cast<int>(size))) {
        ThrowParseFailure(*message);
    }
}

void ParseMessage(google::protobuf::Message* message, google::protobuf::io::ZeroCopyInputStream* stream) {
    if (!message->ParseFromZeroCopyStream(stream)) ThrowParseFailure(*message);
}

int BodySizeOf(const google::protobuf::Message& message) {
    const std::size_t size = message.ByteSizeLong();
    if (size > static_cast<std::size_t>(INT_MAX)) {
        ThrowRpcProtocolError(MessageStream::Create() << "Message '" << message.GetTypeName()
                                                      << "' is too large (" << size << " bytes).");
    }
    return static_cast<int>(size);
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // sequence that the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
