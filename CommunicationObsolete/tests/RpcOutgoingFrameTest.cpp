#include "CommunicationObsolete/RpcOutgoingFrame.h"

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "RpcHeader.pb.h"
#include "RpcTestService.pb.h"
#include "RpcTestSupport.h"

namespace {

Rpc::RequestHeader HeaderFor(const std::string& body) {
    Rpc::RequestHeader header;
    header.mutable_header()->set_methodname("Echo");
    header.mutable_header()->set_messagesize(static_cast<int>(body.size()));
    return header;
}

// The bytes are those of one buffer, whether long fields go out from the
// message (plain) or the body is serialised whole (scrambled), and whatever
// the frame's buffers held before.
TEST(RpcOutgoingFrameTest, DigitsHeaderAndBodyEachScrambledFromKeyStart) {
    RpcTest::EchoRequest small;
    small.set_text("hello world!");
    RpcTest::EchoRequest large;
    large.set_text(std::string(300, 't'));  // copied: shorter than the room
    large.set_blob(std::string(200000, '\x5a'));  // sent from the message
    large.set_code(7);
    RpcOutgoingFrame frame;
    for (const RpcTest::EchoRequest* request : {&large, &small, &large}) {
        const std::string body = request->SerializePartialAsString();
        for (bool scrambled : {false, true}) {
            frame.Build(HeaderFor(body), request, body.size(), scrambled ? kRpcScrambled : kRpcPlain);
            const std::string expected = rpctest::RequestFrame("Echo", body, scrambled);
            ASSERT_EQ(expected, frame.ToString()) << scrambled << " " << body.size();
            EXPECT_EQ(expected.size(), frame.Size());
            // The rest of the frame from any byte, as a write that went part
            // of the way continues.
            for (std::size_t offset : {std::size_t(1), std::size_t(13), expected.size() / 2, expected.size()}) {
                std::string rest;
                for (const auto& piece : frame.BuffersFrom(offset)) {
                    rest.append(static_cast<const char*>(piece.data()), piece.size());
                }
                EXPECT_EQ(expected.substr(offset), rest) << offset;
            }
            frame.Clear(kRpcKeptCapacity);
            EXPECT_EQ(0u, frame.Size());
        }
    }
    // By hand: "010", then field 1 {field 1 "Echo", field 2 = 0}.
    frame.Build(HeaderFor(""), nullptr, 0, kRpcPlain);
    EXPECT_EQ(std::string("010\x0a\x08\x0a\x04" "Echo\x10\x00", 13), frame.ToString());
}

TEST(RpcOutgoingFrameTest, FailuresLeaveTheFrameEmpty) {
    RpcTest::EchoRequest request;
    request.set_text("abc");
    RpcOutgoingFrame frame;
    Rpc::RequestHeader header = HeaderFor("");
    header.mutable_header()->set_methodname(std::string(1000, 'm'));
    EXPECT_THROW(frame.Build(header, nullptr, 0, kRpcPlain), RpcProtocolError);
    EXPECT_EQ(0u, frame.Size());
    EXPECT_THROW(frame.Build(HeaderFor(""), nullptr, 0, 2), RpcInternalError);
    EXPECT_EQ(0u, frame.Size());
    EXPECT_TRUE(frame.Buffers().empty());
    // A body that does not encode to the size given.
    for (int type : {kRpcPlain, kRpcScrambled}) {
        try {
            frame.Build(HeaderFor(""), &request, request.ByteSizeLong() + 1, type);
            ADD_FAILURE() << "no exception";
        } catch (const RpcProtocolError& e) {
            EXPECT_STREQ("Failed to serialize message 'RpcTest.EchoRequest'.", e.what());
        }
        EXPECT_EQ(0u, frame.Size());
    }
}

}  // namespace
