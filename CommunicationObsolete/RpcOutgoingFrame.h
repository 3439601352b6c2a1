#pragma once
// One frame on its way out: the size digits and the header in a small buffer
// of the frame's own, then the body, all sent with one gathered write, so
// that the peer sees the same bytes as from one buffer.
//
// The body is never copied beyond what the encoding needs. To a peer of
// encryption type 0 (plain bytes) it is serialised with protobuf's aliasing:
// tags, lengths, numbers and short texts go into buffers of the frame, while
// long texts and byte fields are sent from the message's own memory; the
// body message must therefore live until the frame has been sent or cleared
// (KeepBody hands it to the frame). Type 1 scrambles every byte, so there the
// body is serialised into one buffer of its exact size (not zero-filled
// first) and scrambled in place.
//
// One owner, one thread at a time.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>

#include "CommunicationObsolete/RpcFraming.h"

class RpcOutgoingFrame {
public:
    RpcOutgoingFrame();
    RpcOutgoingFrame(const RpcOutgoingFrame&) = delete;
    RpcOutgoingFrame& operator=(const RpcOutgoingFrame&) = delete;
    ~RpcOutgoingFrame();

    // Builds the frame of `header` and of `body`, whose encoded size is
    // `bodySize` (no body when 0). RpcInternalError for an unknown
    // encryption type, RpcProtocolError for a header of 1000 bytes or more
    // and for a body that does not encode to `bodySize` bytes; the frame is
    // empty afterwards.
    void Build(const google::protobuf::Message& header, const google::protobuf::Message* body,
               std::size_t bodySize, int encryptionType);
    // The frame owns `body` (the message it was built from) until Clear.
    void KeepBody(std::unique_ptr<google::protobuf::Message> body);

    // The digits and the header, then the pieces of the body, in order.
    const std::vector<boost::asio::const_buffer>& Buffers() const { return pieces_; }
    // The same from byte `offset` of the frame on.
    std::vector<boost::asio::const_buffer> BuffersFrom(std::size_t offset) const;
    std::size_t Size() const { return size_; }
    // The whole frame as one text.
    std::string ToString() const;
    // Empties the frame and lets go of a kept body; buffers beyond the
    // first, and a first one of more than `keep` bytes, are given back.
    void Clear(std::size_t keep);

private:
    class GatherStream;

    void SerializeBody(const google::protobuf::Message& body, std::size_t bodySize, int encryptionType);

    std::array<char, kRpcHeaderSizeDigits + kRpcMaxHeaderSize> head_;
    // Buffers holding the encoded bytes of the body that are not sent in
    // place.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> blockSizes_;
    std::vector<boost::asio::const_buffer> pieces_;
    std::size_t size_ = 0;
    std::unique_ptr<google::protobuf::Message> keptBody_;
};
