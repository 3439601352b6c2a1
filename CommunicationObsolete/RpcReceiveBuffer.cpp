/*
 * Keeps one received part in a chain of chunks: Room hands out space, Commit records what arrived,
 * and the complete part is then unscrambled and parsed where it lies. Expect sets the part's size
 * and rewinds the fill position but keeps the chunks, so each part reuses the chunks of the last.
 * A chunk is added only when every chunk before it is full. ChunkStream feeds the parser the bytes
 * of the part up to its expected size. Release trims chunks and then rewinds through Expect(0).
 */
#include "CommunicationObsolete/RpcReceiveBuffer.h"

#include <algorithm>
#include <climits>

#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/message.h>

#include "CommunicationObsolete/RpcFraming.h"

// The filled chunks of a complete part, in order, as protobuf's parser reads
// them: no byte is copied on the way.
class RpcReceiveBuffer::ChunkStream : public google::protobuf::io::ZeroCopyInputStream {
public:
    explicit ChunkStream(const RpcReceiveBuffer& buffer) : buffer_(buffer) {}

    // Finds the chunk holding position_ by summing chunk lengths from the first chunk on each
    // call. Each length is capped at the part's end, so bytes of a reused chunk that lie beyond
    // the part are never handed out.
    bool Next(const void** data, int* size) override {
        std::size_t start = 0;
        for (const Chunk& chunk : buffer_.chunks_) {
            const std::size_t length = std::min(chunk.size, buffer_.expected_ - start);
            if (position_ < start + length) {
                const std::size_t offset = position_ - start;
                // The parser takes an int size, so a larger remainder comes in later calls.
                const std::size_t count = std::min<std::size_t>(length - offset, INT_MAX);
                *data = chunk.bytes.get() + offset;
                *size = static_cast<int>(count);
                position_ += count;
                return true;
            }
            start += length;
        }
        return false;
    }
    // The parser gives back the unread end of the last piece; the next Next starts again from that
    // position.
    void BackUp(int count) override { position_ -= static_cast<std::size_t>(count); }
    // Moves at most to the part's end and reports failure when asked to skip past it.
    bool Skip(int count) override {
        const std::size_t left = buffer_.expected_ - position_;
        position_ += std::min(left, static_cast<std::size_t>(count));
        return static_cast<std::size_t>(count) <= left;
    }
    std::int64_t ByteCount() const override { return static_cast<std::int64_t>(position_); }

private:
    const RpcReceiveBuffer& buffer_;
    std::size_t position_ = 0;
};

RpcReceiveBuffer::RpcReceiveBuffer() = default;
RpcReceiveBuffer::~RpcReceiveBuffer() = default;

void RpcReceiveBuffer::Expect(std::size_t size) {
    expected_ = size;
    filled_ = 0;
    chunk_ = 0;
    chunkFilled_ = 0;
}

char* RpcReceiveBuffer::Room(std::size_t* count) {
    if (filled_ == expected_) {
        *count = 0;
        return nullptr;
    }
    // A full chunk is left only here, not in Commit, so a chunk that the last Commit filled is
    // passed over on the next Room.
    if (chunk_ < chunks_.size() && chunkFilled_ == chunks_[chunk_].size) {
        ++chunk_;
        chunkFilled_ = 0;
    }
    // Growth example: with 4096 bytes filled, 4096 not below kRpcBufferGrowth and 100000 bytes
    // still lacking, the new chunk is min(100000, 4096) = 4096 bytes.
    if (chunk_ == chunks_.size()) {
        // Every chunk before this one is full: the new one at most doubles
        // what is held, and ends at the part's end.
        const std::size_t size =
            chunks_.empty() ? kRpcReadAhead : std::min(expected_ - filled_, std::max(filled_, kRpcBufferGrowth));
        // new char[] leaves the bytes as they are: they are about to be
        // overwritten by what arrives.
        chunks_.push_back(Chunk{std::unique_ptr<char[]>(new char[size]), size});
    }
    *count = std::min(chunks_[chunk_].size - chunkFilled_, expected_ - filled_);
    return chunks_[chunk_].bytes.get() + chunkFilled_;
}

void RpcReceiveBuffer::Commit(std::size_t count) {
    // Never more than the last Room offered.
    if (chunk_ < chunks_.size()) count = std::min(count, chunks_[chunk_].size - chunkFilled_);
    count = std::min(count, expected_ - filled_);
    filled_ += count;
    chunkFilled_ += count;
}

const char* RpcReceiveBuffer::Contiguous() const {
    // With no chunks, an empty part still gets a non-null pointer, so it parses as zero bytes.
    // Completeness is not checked here.
    if (chunks_.empty()) return expected_ == 0 ? "" : nullptr;
    return expected_ <= chunks_[0].size ? chunks_[0].bytes.get() : nullptr;
}

void RpcReceiveBuffer::Unscramble(int encryptionType) {
    CheckEncryptionType(encryptionType);
    std::size_t done = 0;
    for (const Chunk& chunk : chunks_) {
        if (done == expected_) break;
        const std::size_t length = std::min(chunk.size, expected_ - done);
        // Passing `done` continues the key across chunk boundaries, as if the part were one
        // buffer.
        ScrambleBufferFrom(chunk.bytes.get(), length, encryptionType, done);
        done += length;
    }
}

void RpcReceiveBuffer::ParseInto(google::protobuf::Message* message) const {
    if (const char* bytes = Contiguous()) {
        ParseMessage(message, bytes, expected_);
        return;
    }
    ChunkStream stream(*this);
    ParseMessage(message, &stream);
}

std::size_t RpcReceiveBuffer::Capacity() const {
    std::size_t total = 0;
    for (const Chunk& chunk : chunks_) total += chunk.size;
    return total;
}

// Chunks are dropped from the end only. A first chunk larger than `keep` is dropped too, leaving
// none.
void RpcReceiveBuffer::Release(std::size_t keep) {
    std::size_t total = Capacity();
    while (!chunks_.empty() && total > keep) {
        total -= chunks_.back().size;
        chunks_.pop_back();
    }
    Expect(0);
}
