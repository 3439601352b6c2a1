#pragma once
// The bytes of one received part of a frame (the header or the body) while
// they arrive, and their parse. Both ends read every part through one.
//
// The size of a part comes from the peer, so memory follows what arrives,
// never what is announced: the buffer is a chain of chunks, each added only
// when the bytes before it have filled the last one, each as large as all
// before it (from kRpcReadAhead, then kRpcBufferGrowth), and none reaching
// beyond the part's end. What is held stays within about twice what arrived,
// bytes are never moved to make room, and nothing is zero-filled. The parse
// reads the chunks in place: a part in one chunk is parsed as one array,
// a longer one through a zero-copy stream over the chunks (ParseInto, the
// server's way); the client's reply reader instead hands each piece to the
// parser as it arrives (RpcResponseReader).
//
// One owner, one thread at a time.

#include <cstddef>
#include <memory>
#include <vector>

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

class RpcReceiveBuffer {
public:
    RpcReceiveBuffer();
    RpcReceiveBuffer(const RpcReceiveBuffer&) = delete;
    RpcReceiveBuffer& operator=(const RpcReceiveBuffer&) = delete;
    ~RpcReceiveBuffer();

    // Starts a part of `size` bytes; the last part's bytes are dropped and
    // its chunks reused.
    void Expect(std::size_t size);
    // The place for the next bytes of the part and, in `*count`, how many
    // fit there: at least 1 and at most what the part still lacks, or 0 once
    // the part is complete.
    char* Room(std::size_t* count);
    // `count` bytes (at most those of the last Room) arrived there.
    void Commit(std::size_t count);
    bool IsComplete() const { return filled_ == expected_; }
    std::size_t Size() const { return expected_; }

    // The bytes of a complete part that fits in its first chunk (the size
    // digits, a header, a small body); null for a longer part.
    const char* Contiguous() const;
    // Undoes the scrambling of the whole part, key byte 0 at its first byte.
    void Unscramble(int encryptionType);
    // ParseMessage (RpcFraming.h) of the whole part into `message`:
    // RpcProtocolError "Failed to deserialize message '<type>'." when the
    // bytes do not parse or required fields are missing.
    void ParseInto(google::protobuf::Message* message) const;

    // Bytes held in all chunks.
    std::size_t Capacity() const;
    // Gives back chunks, last first, until at most `keep` bytes are held.
    void Release(std::size_t keep);

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    class ChunkStream;

    std::vector<Chunk> chunks_;
    std::size_t expected_ = 0;
    std::size_t filled_ = 0;
    std::size_t chunk_ = 0;        // the chunk being filled
    std::size_t chunkFilled_ = 0;  // bytes of it that arrived
};
