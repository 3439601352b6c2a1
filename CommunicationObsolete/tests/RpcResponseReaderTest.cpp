/*
 * Tests RpcResponseReader, which reads one reply from an RpcByteSource. It takes the three digits
 * and the response header, then either parses the body into the caller's message or raises the
 * failure the header reports as a logical, protocol or transport error according to its exception
 * type. InSync tells whether exactly one reply was taken, so that the connection can carry the
 * next one. Malformed framing, a body above the limit or a stream that ends early leave it false.
 * MemorySource serves bytes from a string as a socket would, at most step bytes per read.
 */
#include "CommunicationObsolete/RpcResponseReader.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcTestSupport.h"

namespace {

// Bytes from memory, at most `step` at a time as from a socket; running out
// is the end of the stream.
class MemorySource : public RpcByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t step = 65536) : bytes_(std::move(bytes)), step_(step) {}
    std::size_t ReceiveSome(char* data, std::size_t count) override {
        // An exhausted source acts like a closed connection, throwing the same text that
        // CheckTransportError builds for end of file.
        if (used_ == bytes_.size()) throw RpcTransportError("read failed: End of file");
        // Each read gives the smallest of the room offered, the step and the bytes left, so a
        // reply can arrive in many short pieces.
        const std::size_t take = std::min({count, step_, bytes_.size() - used_});
        std::copy(bytes_.data() + used_, bytes_.data() + used_ + take, data);
        used_ += take;
        return take;
    }
    // Bytes not yet read: the tests use this to check that a reply was taken exactly, no more and
    // no less.
    std::size_t Left() const { return bytes_.size() - used_; }

private:
    std::string bytes_;
    std::size_t step_;
    std::size_t used_ = 0;
};

// Builds a failed header with an empty body. fill adds the error fields under test, and
// serialising partially leaves out whatever fields the case omits.
std::string FailedHeader(const std::function<void(Rpc::ResponseHeader&)>& fill) {
    Rpc::ResponseHeader header;
    header.mutable_header()->set_methodname("Echo");
    header.mutable_header()->set_messagesize(0);
    header.set_succeeded(false);
    fill(header);
    return header.SerializePartialAsString();
}

std::string FailedReply(const std::function<void(Rpc::ResponseHeader&)>& fill) {
    return rpctest::Frame(FailedHeader(fill), "");
}

TEST(RpcResponseReaderTest, SuccessfulReplies) {
    RpcTest::EchoResponse expected;
    expected.set_text("answer");
    expected.set_blob(std::string(70000, 'z'));  // more than one piece
    for (bool scrambled : {false, true}) {
        for (std::size_t step : {std::size_t(1), std::size_t(999), std::size_t(65536)}) {
            // The four bytes of "next" must remain in the source, showing that the reader takes
            // nothing past the reply even when reading one byte at a time.
            MemorySource source(rpctest::SuccessReply("Echo", expected.SerializeAsString(), scrambled) + "next", step);
            RpcResponseReader reader(source, scrambled ? kRpcScrambled : kRpcPlain);
            RpcTest::EchoResponse response;
            reader.ReadResponse(&response);
            EXPECT_EQ(expected.SerializeAsString(), response.SerializeAsString()) << scrambled << " " << step;
            EXPECT_EQ(4u, source.Left());
            EXPECT_TRUE(reader.InSync());
        }
    }

    // An empty body leaves the response as the caller passed it.
    MemorySource source(rpctest::SuccessReply("Echo", ""));
    RpcResponseReader reader(source, kRpcPlain);
    RpcTest::EchoResponse response;
    response.set_text("untouched");
    // With a zero-size body nothing is parsed, so a field set beforehand stays as it was.
    reader.ReadResponse(&response);
    EXPECT_EQ("untouched", response.text());
}

// One case: the exception kind expected, its text and code (checked only for logical errors), and
// whether the reader must still be in step afterwards.
struct BadReply {
    const char* name;
    std::string bytes;
    enum Kind { Logical, Protocol, Transport } kind;
    std::string text;
    int code;
    bool inSync;  // false: the connection must be closed
};

TEST(RpcResponseReaderTest, FailedAndMalformedReplies) {
    Rpc::ResponseHeader negative;
    negative.mutable_header()->set_methodname("Echo");
    negative.mutable_header()->set_messagesize(-1);
    negative.set_succeeded(true);

    // A failure header with no text, code or exception type gives a logical error with code 0 and
    // empty text. Three zero digits are also expected to end as such a failure with the stream in
    // step. Errors in the digits, the header or a negative size lose the framing.
    const BadReply cases[] = {
        {"bare failure", FailedReply([](Rpc::ResponseHeader&) {}), BadReply::Logical, "", 0, true},
        {"logical", FailedReply([](Rpc::ResponseHeader& h) {
             h.set_errorcode(401);
             h.set_errortext("not authorised");
             h.set_exceptiontype(Rpc::ResponseHeader::RpcLogicalError);
         }),
         BadReply::Logical, "not authorised", 401, true},
        {"protocol", FailedReply([](Rpc::ResponseHeader& h) {
             h.set_errortext("bad request");
             h.set_exceptiontype(Rpc::ResponseHeader::RpcProtocolError);
         }),
         BadReply::Protocol, "bad request", 0, true},
        {"transport", FailedReply([](Rpc::ResponseHeader& h) {
             h.set_errortext("gone");
             h.set_exceptiontype(Rpc::ResponseHeader::RpcTransportError);
         }),
         BadReply::Transport, "gone", 0, true},
        // Exception type 9 on the wire: an unknown field, read as absent.
        {"unknown kind", rpctest::Frame(FailedHeader([](Rpc::ResponseHeader&) {}) + std::string("\x28\x09", 2), ""),
         BadReply::Logical, "", 0, true},
        {"zero digits", "000", BadReply::Logical, "", 0, true},
        {"letters", "0a1rest", BadReply::Protocol, "Header size contains non-ASCII symbols.", 0, false},
        {"garbage header", "003\xff\xff\xff", BadReply::Protocol,
         "Failed to deserialize message 'Rpc.ResponseHeader'.", 0, false},
        {"negative size", rpctest::Frame(negative.SerializePartialAsString(), ""), BadReply::Protocol,
         "Invalid size (-1) of message 'RpcTest.EchoResponse'.", 0, false},
        {"garbage body", rpctest::SuccessReply("Echo", "\xff\xff"), BadReply::Protocol,
         "Failed to deserialize message 'RpcTest.EchoResponse'.", 0, true},
        // The parser gives up at once; the rest is read all the same.
        {"long garbage body", rpctest::SuccessReply("Echo", std::string(200000, '\xff')), BadReply::Protocol,
         "Failed to deserialize message 'RpcTest.EchoResponse'.", 0, true},
        {"short body", rpctest::SuccessReply("Echo", rpctest::EchoBody("abcdef")).substr(0, 20),
         BadReply::Transport, "read failed: End of file", 0, false},
        {"truncated digits", "00", BadReply::Transport, "read failed: End of file", 0, false},
        {"nothing", "", BadReply::Transport, "read failed: End of file", 0, false},
    };
    // A new source and reader for each case, so Left afterwards counts only what this reply left
    // unread.
    for (const auto& c : cases) {
        MemorySource source(c.bytes);
        RpcResponseReader reader(source, kRpcPlain);
        RpcTest::EchoResponse response;
        try {
            reader.ReadResponse(&response);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const RpcLogicalError& e) {
            EXPECT_EQ(BadReply::Logical, c.kind) << c.name;
            EXPECT_EQ(c.code, e.GetCode()) << c.name;
            EXPECT_EQ(c.text, e.what()) << c.name;
        } catch (const RpcProtocolError& e) {
            EXPECT_EQ(BadReply::Protocol, c.kind) << c.name;
            EXPECT_EQ(c.text, e.what()) << c.name;
        } catch (const RpcTransportError& e) {
            EXPECT_EQ(BadReply::Transport, c.kind) << c.name;
            EXPECT_EQ(c.text, e.what()) << c.name;
        }
        // A body that fails to parse keeps the reader in step because the whole body was read,
        // while a reply cut short does not.
        EXPECT_EQ(c.inSync, reader.InSync()) << c.name;
        // In step: exactly the reply was taken.
        if (c.inSync) {
            // In step means every byte of the reply was consumed, including a long body that did
            // not parse.
            EXPECT_EQ(0u, source.Left()) << c.name;
        }
    }
}

// A body above the limit is refused before any of it is read; the rest of
// the reply is still on the stream, so the connection must go.
TEST(RpcResponseReaderTest, BodyAboveTheLimitLosesTheFraming) {
    const std::string body = rpctest::EchoBody("at the limit");
    // A limit equal to the body size passes, and one byte less is refused.
    for (std::size_t limit : {body.size(), body.size() - 1}) {
        MemorySource source(rpctest::SuccessReply("Echo", body));
        RpcResponseReader reader(source, kRpcPlain, limit);
        RpcTest::EchoResponse response;
        if (limit == body.size()) {
            reader.ReadResponse(&response);
            EXPECT_EQ("at the limit", response.text());
            continue;
        }
        try {
            reader.ReadResponse(&response);
            ADD_FAILURE() << "no exception";
        } catch (const RpcProtocolError& e) {
            // The error names the announced size, the message type and the limit.
            EXPECT_EQ("Size (" + std::to_string(body.size()) + ") of message 'RpcTest.EchoResponse' is above the limit (" +
                          std::to_string(limit) + ").",
                      e.what());
        }
        EXPECT_FALSE(reader.InSync());
        // The refusal comes from the header alone, so every byte of the body is still unread in
        // the source.
        EXPECT_EQ(body.size(), source.Left());
    }
}

TEST(RpcResponseReaderTest, ReadMessageOfSizeZeroReadsNothing) {
    MemorySource source("abc");
    RpcResponseReader reader(source, kRpcPlain);
    RpcTest::EchoResponse response;
    response.set_text("kept");
    // A size of 0 reads and parses nothing: the source keeps its 3 bytes and the message keeps its
    // text.
    reader.ReadMessage(&response, 0);
    EXPECT_EQ("kept", response.text());
    EXPECT_EQ(3u, source.Left());
}

}  // namespace
