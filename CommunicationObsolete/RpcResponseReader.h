#pragma once
// The blocking reader of replies, shared by the client channel and by tests
// and fuzzers that feed it bytes without a socket.

#include <cstddef>
#include <string>

#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcReceiveBuffer.h"

// Where a blocking reader gets its raw bytes from.
class RpcByteSource {
public:
    virtual ~RpcByteSource();
    // Waits for bytes and puts what there is, at least 1 and at most `count`
    // (more than 0), into `data`; returns how many. Throws RpcTransportError
    // when none can come (the end of the stream included).
    virtual std::size_t ReceiveSome(char* data, std::size_t count) = 0;
    // Fills `data` with exactly `count` bytes or throws RpcTransportError.
    void Receive(char* data, std::size_t count);
};

class RpcResponseReader {
public:
    // A reply whose header announces a body of more than `maxBodySize` bytes
    // is a protocol error that loses the framing.
    RpcResponseReader(RpcByteSource& source, int encryptionType,
                      std::size_t maxBodySize = kRpcDefaultMaxBodySize);

    // Reads exactly `count` bytes and unscrambles them from key byte 0.
    void ReadBytes(char* buffer, std::size_t count);
    // Reads and decodes the three size digits.
    int ReadHeaderSize();
    // Reads `size` bytes and parses them into `message`; for 0 reads nothing
    // and leaves the message as it is. A negative size is a protocol error.
    // The bytes go into a buffer that grows as they arrive, and the parser
    // reads them there while the rest is still on its way. Bytes that do not
    // parse are read to their end all the same before the error is raised,
    // so that the next reply starts where it should.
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
    class ArrivingPart;

    RpcByteSource& source_;
    int encryptionType_;
    std::size_t maxBodySize_;
    bool inSync_ = true;
    RpcReceiveBuffer buffer_;
};
