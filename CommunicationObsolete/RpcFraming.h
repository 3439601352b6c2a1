#pragma once
// The bytes of an RPC connection. One message in either direction is
//
//   three ASCII digits   the size of the header part, "000" to "999"
//   header               Rpc.RequestHeader or Rpc.ResponseHeader
//   body                 header.messageSize bytes, absent when 0
//
// Under encryption type 1 each of the three parts is XOR-ed by itself with
// the 10-byte transport key, starting again at key byte 0 for every part.
// Type 0 (a peer at 127.0.0.1) sends the parts as they are.

#include <cstddef>
#include <string>

#include <boost/asio/ip/address.hpp>

namespace google {
namespace protobuf {
class Message;
namespace io {
class ZeroCopyInputStream;
}  // namespace io
}  // namespace protobuf
}  // namespace google

enum RpcEncryptionType {
    kRpcPlain = 0,
    kRpcScrambled = 1,
};

constexpr std::size_t kRpcHeaderSizeDigits = 3;
constexpr std::size_t kRpcMaxHeaderSize = 999;
// A receive buffer that outgrows its first chunk grows by at least this
// much at a time.
constexpr std::size_t kRpcBufferGrowth = 65536;
// What one system call of a transfer may move at most: all that the socket
// takes, rather than the I/O library's default of 64 KiB.
constexpr std::size_t kRpcUnlimitedTransfer = std::size_t(1) << 30;
// Both ends read small parts of a frame into a read-ahead buffer of this
// size, so that the digits, the header and a small body take one system
// call; parts at least this large are read straight into place.
constexpr std::size_t kRpcReadAhead = 8192;
// A buffer that grew beyond this for one large frame is given back once the
// frame is done with.
constexpr std::size_t kRpcKeptCapacity = 8192;
// The largest body either end takes by default: well above any real message
// (session lists of a big backup run to megabytes), far below what a peer
// could make us hold. A frame announcing more closes the connection. Servers
// and channels take another limit through their options.
constexpr std::size_t kRpcDefaultMaxBodySize = 64 * 1024 * 1024;
// The liveness check's method. It is one-way: the server sends no reply to
// it, whether it succeeded or not, and the client reads none.
constexpr char kRpcPingMethod[] = "Ping";

// The encryption type of a connection with `peer`: 0 for the IPv4 address
// 127.0.0.1 (also when it arrives IPv4-mapped on an IPv6 socket), else 1.
int EncryptionTypeFor(const boost::asio::ip::address& peer);

// Writes `size` as three digits. RpcProtocolError for 1000 or more.
void EncodeHeaderSize(std::size_t size, char* digits);
// Reads three digits. RpcProtocolError when any byte is not '0'-'9'.
int DecodeHeaderSize(const char* digits);

// XOR with the transport key from key byte 0 (type 1), nothing (type 0), or
// RpcInternalError for any other type. Unscrambling is the same operation.
void ScrambleBuffer(char* bytes, std::size_t length, int encryptionType);
void UnscrambleBuffer(char* bytes, std::size_t length, int encryptionType);
// The same for a piece of a part whose first byte is byte `position` of the
// part (a part read in pieces).
void ScrambleBufferFrom(char* bytes, std::size_t length, int encryptionType, std::size_t position);
// RpcInternalError unless the type is 0 or 1.
void CheckEncryptionType(int encryptionType);

// Writes `message` into exactly `size` bytes (nothing for 0) without checking
// required fields. RpcProtocolError when it does not fit.
void SerializeMessage(const google::protobuf::Message& message, char* buffer, std::size_t size);
// The RpcProtocolError of a message that could not be written: "Failed to
// serialize message '<type>'." when all its required fields are present,
// else "Message '<type>' is partially initialized: <missing fields>".
[[noreturn]] void ThrowSerializeFailure(const google::protobuf::Message& message);
// Parses exactly `size` bytes into `message`. RpcProtocolError on malformed
// bytes or missing required fields.
void ParseMessage(google::protobuf::Message* message, const char* bytes, std::size_t size);
// The same for the bytes of `stream`, to its end.
void ParseMessage(google::protobuf::Message* message, google::protobuf::io::ZeroCopyInputStream* stream);

// The encoded size of `message` as a body size. RpcProtocolError when it does
// not fit the header's 32-bit field.
int BodySizeOf(const google::protobuf::Message& message);

// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);
