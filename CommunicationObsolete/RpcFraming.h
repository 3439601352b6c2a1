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
}  // namespace protobuf
}  // namespace google

enum RpcEncryptionType {
    kRpcPlain = 0,
    kRpcScrambled = 1,
};

constexpr std::size_t kRpcHeaderSizeDigits = 3;
constexpr std::size_t kRpcMaxHeaderSize = 999;
// Socket reads and writes move at most this many bytes at a time.
constexpr std::size_t kRpcTransferPiece = 65536;
// Both ends read small parts of a frame into a read-ahead buffer of this
// size, so that the digits, the header and a small body take one system
// call; parts at least this large are read straight into place.
constexpr std::size_t kRpcReadAhead = 8192;
// A buffer that grew beyond this for one large frame is given back once the
// frame is done with.
constexpr std::size_t kRpcKeptCapacity = 8192;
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
// RpcInternalError unless the type is 0 or 1.
void CheckEncryptionType(int encryptionType);

// Writes `message` into exactly `size` bytes (nothing for 0) without checking
// required fields. RpcProtocolError when it does not fit.
void SerializeMessage(const google::protobuf::Message& message, char* buffer, std::size_t size);
// Parses exactly `size` bytes into `message`. RpcProtocolError on malformed
// bytes or missing required fields.
void ParseMessage(google::protobuf::Message* message, const char* bytes, std::size_t size);

// The encoded size of `message` as a body size. RpcProtocolError when it does
// not fit the header's 32-bit field.
int BodySizeOf(const google::protobuf::Message& message);

// Appends one whole frame to `out`: the digits of the header's size, the
// header and `bodySize` bytes of `body` (nothing when 0), each scrambled from
// key byte 0. Checks the type and the header size before appending anything.
void AppendFrame(std::string* out, const google::protobuf::Message& header,
                 const google::protobuf::Message* body, std::size_t bodySize, int encryptionType);

// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);
