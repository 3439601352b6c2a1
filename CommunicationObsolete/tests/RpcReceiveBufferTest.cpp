#include "CommunicationObsolete/RpcReceiveBuffer.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcTestService.pb.h"
#include "RpcTestSupport.h"

namespace {

// Feeds `bytes` in arrivals of at most `step` bytes; returns the largest room
// the buffer offered beyond what the part still lacked (must be 0).
std::size_t Feed(RpcReceiveBuffer& buffer, const std::string& bytes, std::size_t step) {
    std::size_t used = 0;
    std::size_t overshoot = 0;
    while (used < bytes.size()) {
        std::size_t room = 0;
        char* place = buffer.Room(&room);
        EXPECT_NE(nullptr, place);
        if (place == nullptr) break;
        overshoot = std::max(overshoot, room > bytes.size() - used ? room - (bytes.size() - used) : 0);
        const std::size_t count = std::min({room, step, bytes.size() - used});
        std::copy(bytes.data() + used, bytes.data() + used + count, place);
        buffer.Commit(count);
        used += count;
    }
    return overshoot;
}

// A part parses the same however it arrived, over one chunk or many, plain
// or scrambled, and the buffer serves the next part after it.
TEST(RpcReceiveBufferTest, PartsParseAsOneWhateverTheirPieces) {
    RpcTest::EchoResponse large;
    large.set_text("answer");
    large.set_blob(std::string(300000, 'z'));
    RpcTest::EchoResponse small;
    small.set_text("short");
    RpcReceiveBuffer buffer;
    for (const RpcTest::EchoResponse* message : {&large, &small, &large}) {
        const std::string body = message->SerializeAsString();
        for (bool scrambled : {false, true}) {
            for (std::size_t step : {std::size_t(7), std::size_t(65536), body.size()}) {
                buffer.Expect(body.size());
                EXPECT_EQ(0u, Feed(buffer, scrambled ? rpctest::Xor(body) : body, step));
                ASSERT_TRUE(buffer.IsComplete());
                std::size_t none = 1;
                EXPECT_EQ(nullptr, buffer.Room(&none));
                EXPECT_EQ(0u, none);
                buffer.Unscramble(scrambled ? kRpcScrambled : kRpcPlain);
                RpcTest::EchoResponse parsed;
                buffer.ParseInto(&parsed);
                EXPECT_EQ(body, parsed.SerializeAsString()) << scrambled << " " << step;
                EXPECT_EQ(body.size() <= kRpcReadAhead, buffer.Contiguous() != nullptr);
            }
        }
    }

    // Bytes that do not parse, in one chunk and across several.
    for (std::size_t size : {std::size_t(2), std::size_t(100000)}) {
        buffer.Expect(size);
        Feed(buffer, std::string(size, '\xff'), 65536);
        RpcTest::EchoResponse parsed;
        try {
            buffer.ParseInto(&parsed);
            ADD_FAILURE() << "no exception";
        } catch (const RpcProtocolError& e) {
            EXPECT_STREQ("Failed to deserialize message 'RpcTest.EchoResponse'.", e.what());
        }
    }
}

// A peer may announce any size: what is held follows what arrived, never
// the announcement, and goes back to one small chunk when asked.
TEST(RpcReceiveBufferTest, MemoryFollowsWhatArrives) {
    RpcReceiveBuffer buffer;
    buffer.Expect(std::size_t(2) << 30);
    for (std::size_t arrived : {std::size_t(1), std::size_t(100000), std::size_t(10) << 20}) {
        Feed(buffer, std::string(arrived, 'j'), 65536);
        EXPECT_LE(buffer.Capacity(), std::max(2 * arrived, kRpcReadAhead + kRpcBufferGrowth)) << arrived;
        buffer.Expect(std::size_t(2) << 30);
    }
    buffer.Release(kRpcKeptCapacity);
    EXPECT_EQ(kRpcKeptCapacity, buffer.Capacity());
    buffer.Release(0);
    EXPECT_EQ(0u, buffer.Capacity());
}

}  // namespace
