#pragma once
// The blocking reader of replies, shared by the client channel and by tests
// and fuzzers that feed it bytes without a socket.

#include <cstddef>
#include <string>

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// Where a blocking reader gets its raw bytes from.
class RpcByteSource {
public:
    virtual ~RpcByteSource();
    // Fills `data` with exactly `count` bytes or throws RpcTransportError.
    virtual void Receive(char* data, std::size_t count) = 0;
};

class RpcResponseReader {
public:
    RpcResponseReader(RpcByteSource& source, int encryptionType);

    // Reads exactly `count` bytes and unscrambles them from key byte 0.
    void ReadBytes(char* buffer, std::size_t count);
    // Reads and decodes the three size digits.
    int ReadHeaderSize();
    // Reads `size` bytes and parses them into `message`; for 0 reads nothing
    // and leaves the message as it is. A negative size is a protocol error.
    void ReadMessage(google::protobuf::Message* message, int size);

    // Reads one reply: on success its body goes into `response`; a failed
    // call raises the exception that its header names (a missing or unknown
    // kind reads as RpcLogicalError).
    void ReadResponse(google::protobuf::Message* response);

    // False while the stream position is unknown: after an error in the size
    // digits or the header, or a transfer that ended part-way. The rest of
    // such a reply would be read as the next one, so the connection must go.
    bool InSync() const { return inSync_; }

private:
    // Reads `size` bytes of one part, growing the buffer only as bytes
    // arrive, and unscrambles them.
    std::string ReadPart(std::size_t size);

    RpcByteSource& source_;
    int encryptionType_;
    bool inSync_ = true;
};
