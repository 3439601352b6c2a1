/*
 * Tests the framing helpers that turn messages into wire bytes. It covers the three-digit ASCII
 * header length and the XOR scrambling with a ten-byte key, which can resume at any offset. It
 * also covers the plain or scrambled choice by peer address, protobuf serialising and parsing with
 * their error texts, the header schema's sizes and required fields, and cutting UTF-8 text to a
 * byte limit. Error cases go through TextOf so that exact exception messages are compared.
 */
#include "CommunicationObsolete/RpcFraming.h"

#include <boost/asio/ip/address.hpp>
#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "RpcHeader.pb.h"
#include "RpcTestService.pb.h"
#include "RpcTestSupport.h"

namespace {

using boost::asio::ip::make_address;

// Runs the action and returns the message of an E that it throws. Other exception types propagate
// and fail the test, and a normal return yields a marker text instead.
template <typename E>
std::string TextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(RpcFramingTest, HeaderSizeDigits) {
    // These three bytes have no NUL terminator, so the comparison builds the string with an
    // explicit length of 3.
    char digits[3];
    const struct {
        std::size_t size;
        const char* text;
    } cases[] = {{0, "000"}, {6, "006"}, {42, "042"}, {999, "999"}};
    for (const auto& c : cases) {
        // Sizes are zero-padded to three digits, so 42 becomes "042", and decoding that text gives
        // 42 back.
        EncodeHeaderSize(c.size, digits);
        EXPECT_EQ(c.text, std::string(digits, 3));
        EXPECT_EQ(static_cast<int>(c.size), DecodeHeaderSize(c.text));
    }
    // 999 is the largest three-digit value, so 1000 is the first size refused.
    EXPECT_EQ("Header size cannot be more than 3 digits.",
              TextOf<RpcProtocolError>([&] { EncodeHeaderSize(1000, digits); }));
}

TEST(RpcFramingTest, SizeDigitsThatAreNotDigitsAreRejected) {
    // Each string has a byte outside '0'-'9': a letter, a space, a high byte, a minus sign, or '/'
    // and ':', which sit just below and just above the digit range.
    for (const char* bad : {"0a1", " 12", "\xB0" "12", "-12", "1/2", "12:"}) {
        EXPECT_EQ("Header size contains non-ASCII symbols.",
                  TextOf<RpcProtocolError>([&] { DecodeHeaderSize(bad); }))
            << bad;
    }
}

TEST(RpcFramingTest, ScramblingUsesTheConfiguredKeyFromByteZero) {
    const std::string key = GetRpcScrambleKey();
    // The expectations below are built from a ten-byte key, so a key of any other length stops the
    // test here.
    ASSERT_EQ(10u, key.size());
    std::string body(12, '\0');
    ScrambleBuffer(body.data(), body.size(), kRpcScrambled);
    // On zero bytes the XOR shows the key itself: 0..9, then 0 and 1 again.
    EXPECT_EQ(key + key.substr(0, 2), body);
    // XOR with the same key bytes at the same positions restores the zeros.
    UnscrambleBuffer(body.data(), body.size(), kRpcScrambled);
    EXPECT_EQ(std::string(12, '\0'), body);

    // A part scrambled in pieces: each piece goes on from its position.
    std::string pieces(23, '\0');
    // The last argument is the piece's offset in the whole part, so the key index continues from
    // there. The second piece starts at key byte 4 and the third at 17 mod 10 = 7, and the 4 + 13
    // + 6 = 23 bytes match the key twice plus its first 3 bytes.
    ScrambleBufferFrom(pieces.data(), 4, kRpcScrambled, 0);
    ScrambleBufferFrom(pieces.data() + 4, 13, kRpcScrambled, 4);
    ScrambleBufferFrom(pieces.data() + 17, 6, kRpcScrambled, 17);
    EXPECT_EQ(key + key + key.substr(0, 3), pieces);

    std::string plain = "abc";
    // kRpcPlain leaves the bytes untouched.
    ScrambleBuffer(plain.data(), plain.size(), kRpcPlain);
    EXPECT_EQ("abc", plain);

    // 2 is neither plain nor scrambled, so an internal error naming the type is thrown.
    EXPECT_EQ("Unsupported encryption type (2)",
              TextOf<RpcInternalError>([&] { ScrambleBuffer(plain.data(), plain.size(), 2); }));
}

TEST(RpcFramingTest, EncryptionTypeByPeer) {
    EXPECT_EQ(kRpcPlain, EncryptionTypeFor(make_address("127.0.0.1")));
    EXPECT_EQ(kRpcPlain, EncryptionTypeFor(make_address("::ffff:127.0.0.1")));
    EXPECT_EQ(kRpcScrambled, EncryptionTypeFor(make_address("127.0.0.2")));
    EXPECT_EQ(kRpcScrambled, EncryptionTypeFor(make_address("::1")));
    EXPECT_EQ(kRpcScrambled, EncryptionTypeFor(make_address("10.1.2.3")));
}

TEST(RpcFramingTest, SerializeAndParseErrors) {
    RpcTest::EchoResponse complete;
    complete.set_text("abcdef");
    // Three bytes cannot hold the encoded message, so serialising into them fails.
    char small[3];
    EXPECT_EQ("Failed to serialize message 'RpcTest.EchoResponse'.",
              TextOf<RpcProtocolError>([&] { SerializeMessage(complete, small, sizeof small); }));

    RpcTest::EchoResponse partial;
    partial.set_blob("abcdef");
    // When a required field is missing, the error names that field (here text) instead of
    // reporting the size failure.
    EXPECT_EQ("Message 'RpcTest.EchoResponse' is partially initialized: text",
              TextOf<RpcProtocolError>([&] { SerializeMessage(partial, small, sizeof small); }));

    // Missing required fields are not checked when writing.
    std::string exact(partial.ByteSizeLong(), '\0');
    SerializeMessage(partial, exact.data(), exact.size());
    EXPECT_EQ(partial.SerializePartialAsString(), exact);

    RpcTest::EchoResponse parsed;
    // Parsing does check required fields, so the bytes just written without text are refused.
    EXPECT_EQ("Failed to deserialize message 'RpcTest.EchoResponse'.",
              TextOf<RpcProtocolError>([&] { ParseMessage(&parsed, exact.data(), exact.size()); }));
    EXPECT_EQ("Failed to deserialize message 'RpcTest.EchoResponse'.",
              TextOf<RpcProtocolError>([&] { ParseMessage(&parsed, "\xff\xff", 2); }));
}

TEST(RpcFramingTest, HeaderSchemaSizesAndRequiredFields) {
    Rpc::Header inner;
    inner.set_methodname("");
    inner.set_messagesize(0);
    // Both fields are written even when empty, each as a tag byte plus a length or value byte: 2 +
    // 2 = 4. The wrapper adds a tag and a length (6), and succeeded adds 2 more (8).
    EXPECT_EQ(4u, inner.ByteSizeLong());
    Rpc::RequestHeader request;
    *request.mutable_header() = inner;
    EXPECT_EQ(6u, request.ByteSizeLong());
    Rpc::ResponseHeader response;
    *response.mutable_header() = inner;
    response.set_succeeded(false);
    EXPECT_EQ(8u, response.ByteSizeLong());

    // A nested header without messageSize does not parse.
    Rpc::RequestHeader missing;
    missing.mutable_header()->set_methodname("Ping");
    Rpc::RequestHeader target;
    // The nested header lacks messagesize, a required field, so parsing the outer message fails.
    EXPECT_FALSE(target.ParseFromString(missing.SerializePartialAsString()));

    // An exception type outside 0-2 reads as absent.
    std::string bytes = response.SerializePartialAsString() + std::string("\x28\x07", 2);
    Rpc::ResponseHeader unknown;
    ASSERT_TRUE(unknown.ParseFromString(bytes));
    EXPECT_FALSE(unknown.has_exceptiontype());
    // An absent exception type reads as the default, RpcLogicalError.
    EXPECT_EQ(Rpc::ResponseHeader::RpcLogicalError, unknown.exceptiontype());
}

TEST(RpcFramingTest, CutUtf8NeverSplitsASequence) {
    // é takes 2 bytes and € takes 3, so the text is 8 bytes: a b at 0-1, é at 2-3, c at 4 and € at
    // 5-7.
    const std::string text = "ab\xC3\xA9" "c\xE2\x82\xAC";  // "abéc€"
    const struct {
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {100, text}, {8, text}, {7, "ab\xC3\xA9" "c"}, {5, "ab\xC3\xA9" "c"}, {4, "ab\xC3\xA9"}, {3, "ab"}, {0, ""},
    };
    // The cut goes back to the last whole character. A limit of 7 ends inside €, giving the 5
    // bytes "abéc", and a limit of 3 ends inside é, giving "ab".
    for (const auto& c : cases) EXPECT_EQ(c.expected, CutUtf8(text, c.limit)) << c.limit;
}

}  // namespace
