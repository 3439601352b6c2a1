#include "CommunicationObsolete/RpcOutgoingFrame.h"

#include <algorithm>
#include <climits>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/message.h>

namespace {

// The first buffer of a body: large enough for most messages whole.
const std::size_t kFirstBlock = 8192;
// Protobuf's encoder works on at least this much room at a time.
const std::size_t kSmallestBlock = 256;

}  // namespace

// Where the encoder puts a body: blocks of the frame, each at most twice the
// one before and never much beyond the body's end, and, for long texts and
// byte fields, the message's own memory (aliasing). Each piece is appended to
// the frame's list as it is written.
class RpcOutgoingFrame::GatherStream : public google::protobuf::io::ZeroCopyOutputStream {
public:
    GatherStream(RpcOutgoingFrame& frame, std::size_t total) : frame_(frame), total_(total) {}

    bool Next(void** data, int* size) override {
        if (block_ == frame_.blocks_.size() || used_ == frame_.blockSizes_[block_]) {
            if (block_ < frame_.blocks_.size()) ++block_;
            used_ = 0;
            if (block_ == frame_.blocks_.size()) {
                const std::size_t left = total_ > written_ ? total_ - written_ : 0;
                const std::size_t previous = frame_.blockSizes_.empty() ? kFirstBlock / 2 : frame_.blockSizes_.back();
                const std::size_t wanted = std::max(std::min(2 * previous, left), kSmallestBlock);
                // new char[] leaves the bytes as they are: the encoder
                // writes each one that is sent.
                frame_.blocks_.emplace_back(new char[wanted]);
                frame_.blockSizes_.push_back(wanted);
            }
        }
        char* start = frame_.blocks_[block_].get() + used_;
        const std::size_t room = std::min<std::size_t>(frame_.blockSizes_[block_] - used_, INT_MAX);
        used_ += room;
        Append(start, room);
        lastFromBlock_ = true;
        *data = start;
        *size = static_cast<int>(room);
        return true;
    }

    void BackUp(int count) override {
        // Only ever the end of the room that Next gave last.
        const std::size_t n = static_cast<std::size_t>(count);
        used_ -= n;
        written_ -= n;
        boost::asio::const_buffer& last = frame_.pieces_.back();
        last = boost::asio::const_buffer(last.data(), last.size() - n);
        if (last.size() == 0) frame_.pieces_.pop_back();
    }

    std::int64_t ByteCount() const override { return static_cast<std::int64_t>(written_); }

    bool AllowsAliasing() const override { return true; }
    bool WriteAliasedRaw(const void* data, int size) override {
        Append(data, static_cast<std::size_t>(size));
        lastFromBlock_ = false;
        return true;
    }

private:
    void Append(const void* data, std::size_t size) {
        written_ += size;
        // Room that continues the block's last piece joins it: after a
        // BackUp the encoder asks for the rest of the same block.
        if (lastFromBlock_ && !frame_.pieces_.empty()) {
            boost::asio::const_buffer& last = frame_.pieces_.back();
            if (static_cast<const char*>(last.data()) + last.size() == data) {
                last = boost::asio::const_buffer(last.data(), last.size() + size);
                return;
            }
        }
        frame_.pieces_.emplace_back(data, size);
    }

    RpcOutgoingFrame& frame_;
    std::size_t total_;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
    std::size_t written_ = 0;
    bool lastFromBlock_ = false;
};

RpcOutgoingFrame::RpcOutgoingFrame() = default;
RpcOutgoingFrame::~RpcOutgoingFrame() = default;

void RpcOutgoingFrame::Build(const google::protobuf::Message& header, const google::protobuf::Message* body,
                             std::size_t bodySize, int encryptionType) {
    Clear(SIZE_MAX);
    CheckEncryptionType(encryptionType);
    const std::size_t headerSize = header.ByteSizeLong();
    char* const digits = head_.data();
    EncodeHeaderSize(headerSize, digits);
    SerializeMessage(header, digits + kRpcHeaderSizeDigits, headerSize);
    ScrambleBuffer(digits, kRpcHeaderSizeDigits, encryptionType);
    ScrambleBuffer(digits + kRpcHeaderSizeDigits, headerSize, encryptionType);
    pieces_.emplace_back(digits, kRpcHeaderSizeDigits + headerSize);
    try {
        if (bodySize != 0) SerializeBody(*body, bodySize, encryptionType);
    } catch (...) {
        Clear(SIZE_MAX);
        throw;
    }
    size_ = kRpcHeaderSizeDigits + headerSize + bodySize;
}

void RpcOutgoingFrame::SerializeBody(const google::protobuf::Message& body, std::size_t bodySize,
                                     int encryptionType) {
    // Every byte of the size given is written, or none is sent.
    if (bodySize > static_cast<std::size_t>(INT_MAX) || body.ByteSizeLong() != bodySize) {
        ThrowSerializeFailure(body);
    }
    if (encryptionType != kRpcPlain) {
        blocks_.emplace_back(new char[bodySize]);
        blockSizes_.push_back(bodySize);
        SerializeMessage(body, blocks_.back().get(), bodySize);
        ScrambleBuffer(blocks_.back().get(), bodySize, encryptionType);
        pieces_.emplace_back(blocks_.back().get(), bodySize);
        return;
    }
    GatherStream stream(*this, bodySize);
    {
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.EnableAliasing(true);
        body.SerializeWithCachedSizes(&coded);
        if (coded.HadError()) ThrowSerializeFailure(body);
    }  // the encoder hands back the room it did not use
    if (static_cast<std::size_t>(stream.ByteCount()) != bodySize) ThrowSerializeFailure(body);
}

void RpcOutgoingFrame::KeepBody(std::unique_ptr<google::protobuf::Message> body) { keptBody_ = std::move(body); }

std::vector<boost::asio::const_buffer> RpcOutgoingFrame::BuffersFrom(std::size_t offset) const {
    std::vector<boost::asio::const_buffer> rest;
    rest.reserve(pieces_.size());
    for (boost::asio::const_buffer piece : pieces_) {
        if (offset >= piece.size()) {
            offset -= piece.size();
            continue;
        }
        piece += offset;
        offset = 0;
        rest.push_back(piece);
    }
    return rest;
}

std::string RpcOutgoingFrame::ToString() const {
    std::string bytes;
    bytes.reserve(size_);
    for (const auto& piece : pieces_) bytes.append(static_cast<const char*>(piece.data()), piece.size());
    return bytes;
}

void RpcOutgoingFrame::Clear(std::size_t keep) {
    pieces_.clear();
    size_ = 0;
    keptBody_.reset();
    const std::size_t kept = !blockSizes_.empty() && blockSizes_[0] <= keep ? 1 : 0;
    blocks_.resize(kept);
    blockSizes_.resize(kept);
}
