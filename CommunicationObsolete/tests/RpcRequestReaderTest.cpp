/*
 * Tests RpcRequestReader, which assembles one request from reads of any size. PrepareRead offers
 * room and Commit takes the bytes written there. Commit reports completion once the three digits,
 * the header and the announced body have arrived, after which the header and body can be read.
 * Restart readies the reader for the next request on the same connection and shrinks a buffer that
 * has grown. Framing errors, including a body size above the reader's limit, surface as protocol
 * errors while bytes are being committed.
 */
#include "CommunicationObsolete/RpcRequestReader.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcTestSupport.h"

namespace {

// A small limit keeps the boundary cases cheap: a body of 1000 bytes passes and one of 1001 is
// refused.
const int kLimit = 1000;

// Feeds `bytes` in reads of at most `step` bytes; returns how many bytes the
// reader took until it reported a complete request (all when it did not).
std::size_t Feed(RpcRequestReader& reader, const std::string& bytes, std::size_t step, bool* complete) {
    std::size_t used = 0;
    *complete = false;
    while (used < bytes.size()) {
        std::size_t room = 0;
        // The reader decides how much room to offer, and each copy stays within it.
        char* place = reader.PrepareRead(&room);
        const std::size_t count = std::min({room, step, bytes.size() - used});
        std::copy(bytes.data() + used, bytes.data() + used + count, place);
        used += count;
        // Commit returns true once the request is complete. A read that carries bytes past the
        // request's end raises a protocol error instead.
        if (reader.Commit(count)) {
            *complete = true;
            break;
        }
    }
    return used;
}

std::string ErrorOf(RpcRequestReader& reader, const std::string& bytes) {
    bool complete = false;
    try {
        // Bytes left after a complete request are fed too.
        std::size_t used = 0;
        while (used < bytes.size()) used += Feed(reader, bytes.substr(used), 65536, &complete);
    } catch (const RpcProtocolError& e) {
        return e.what();
    }
    // Separate markers for completion and for running out of bytes let a case expect success as
    // well as an error.
    return complete ? "<complete>" : "<incomplete>";
}

TEST(RpcRequestReaderTest, ReadsRequestsInAnyPieces) {
    const std::string body = rpctest::EchoBody("some text to carry");
    for (bool scrambled : {false, true}) {
        // A step of 1 splits even the digits and the header byte by byte, while 65536 delivers
        // each frame in one read.
        for (std::size_t step : {1u, 2u, 7u, 65536u}) {
            RpcRequestReader reader(scrambled ? kRpcScrambled : kRpcPlain);
            const std::string frame = rpctest::RequestFrame("Echo", body, scrambled);
            bool complete = false;
            EXPECT_EQ(frame.size(), Feed(reader, frame, step, &complete));
            ASSERT_TRUE(complete);
            EXPECT_EQ("Echo", reader.GetHeader().header().methodname());
            ASSERT_EQ(body.size(), reader.GetBodySize());
            RpcTest::EchoRequest request;
            reader.GetBody().ParseInto(&request);
            EXPECT_EQ(body, request.SerializeAsString());

            // The next request on the same reader.
            reader.Restart();
            // With an empty body, completion comes right after the header and the body size is 0.
            const std::string empty = rpctest::RequestFrame("Ping", "", scrambled);
            EXPECT_EQ(empty.size(), Feed(reader, empty, step, &complete));
            EXPECT_TRUE(complete);
            EXPECT_EQ("Ping", reader.GetHeader().header().methodname());
            EXPECT_EQ(0u, reader.GetBodySize());
        }
    }
}

TEST(RpcRequestReaderTest, FramingErrors) {
    Rpc::RequestHeader negative;
    negative.mutable_header()->set_methodname("Echo");
    negative.mutable_header()->set_messagesize(-5);
    Rpc::RequestHeader announcing;
    announcing.mutable_header()->set_methodname("Echo");
    announcing.mutable_header()->set_messagesize(kLimit + 1);
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"letters", "0a1", "Header size contains non-ASCII symbols."},
        {"blank", " 12", "Header size contains non-ASCII symbols."},
        {"zero", "000", "Header size cannot be zero."},
        {"garbage header", "003\xff\xff\xff", "Failed to deserialize message 'Rpc.RequestHeader'."},
        {"negative size", rpctest::Frame(negative.SerializePartialAsString(), ""), "Invalid message size (-5)."},
        {"beyond", rpctest::RequestFrame("Ping", "") + "x", "Received data beyond request message."},
        // Refused at the header, before any of the body is taken.
        {"above the limit", rpctest::Frame(announcing.SerializePartialAsString(), ""),
         "Message size (1001) is above the limit (1000)."},
        {"at the limit", rpctest::RequestFrame("Echo", std::string(kLimit, 'b')), "<complete>"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh reader with the small limit.
        RpcRequestReader reader(kRpcPlain, kLimit);
        EXPECT_EQ(c.error, ErrorOf(reader, c.bytes)) << c.name;
    }
    // The default limit.
    announcing.mutable_header()->set_messagesize(static_cast<int>(kRpcDefaultMaxBodySize) + 1);
    RpcRequestReader reader(kRpcPlain);
    // The default limit is 67108864 bytes (64 MiB), so an announcement one byte above it is
    // refused as soon as the header is read.
    EXPECT_EQ("Message size (67108865) is above the limit (67108864).",
              ErrorOf(reader, rpctest::Frame(announcing.SerializePartialAsString(), "")));
}

TEST(RpcRequestReaderTest, AnnouncedSizeCostsMemoryOnlyAsBytesArrive) {
    Rpc::RequestHeader huge;
    huge.mutable_header()->set_methodname("Echo");
    // 2147483647 is the largest int, the widest size the header's messagesize can announce, and
    // the reader's limit is set just as high so the size is not refused.
    huge.mutable_header()->set_messagesize(2147483647);
    // Also where the limit lets such a size through.
    RpcRequestReader reader(kRpcPlain, 2147483647);
    bool complete = false;
    // Only 10 MiB of the announced body arrives, so the request stays incomplete.
    Feed(reader, rpctest::Frame(huge.SerializePartialAsString(), "") + std::string(10 * 1024 * 1024, 'j'), 65536,
         &complete);
    EXPECT_FALSE(complete);
    // The buffer has to follow the 10 MiB that arrived, not the 2 GiB announced, and 32 MiB allows
    // for growth above what arrived.
    EXPECT_LT(reader.GetBufferCapacity(), 32u * 1024 * 1024);
}

TEST(RpcRequestReaderTest, LargeBufferIsCutBackAfterTheRequest) {
    RpcRequestReader reader(kRpcPlain);
    bool complete = false;
    Feed(reader, rpctest::RequestFrame("Echo", std::string(20000, 'b')), 65536, &complete);
    ASSERT_TRUE(complete);
    EXPECT_GE(reader.GetBufferCapacity(), 20000u);
    reader.Restart();
    // After a request of 20000 bytes, Restart cuts the buffer back to 8192 bytes.
    EXPECT_EQ(8192u, reader.GetBufferCapacity());
}

}  // namespace
