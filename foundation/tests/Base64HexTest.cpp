#include "foundation/Base64Hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A byte text from byte values, for zero and high bytes.
std::string Bytes(std::initializer_list<unsigned char> values) { return std::string(values.begin(), values.end()); }

TEST(Base64HexTest, Base64EncodesAndDecodes) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {Bytes({0x00, 0xFF, 0xFE, 0x80}), "AP/+gA=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, Base64Encode(c.bytes)) << c.text;
        EXPECT_TRUE(IsBase64(c.text)) << c.text;
        EXPECT_EQ(c.bytes, Base64Decode(c.text)) << c.text;
    }
}

TEST(Base64HexTest, MalformedBase64IsReturnedUnchanged) {
    const char* const malformed[] = {
        "YQ=",       // padding that does not complete a group
        "YQ",        // no padding
        "Y===",      // three padding characters
        "YQ==YWJj",  // padding before the last group
        "YW=j",      // padding inside a group
        "YWJj\n",    // trailing line break
        "YW Jj",     // blank
        "YWJ-",      // URL-safe alphabet is not base64 here
        "====",
    };
    for (const char* text : malformed) {
        EXPECT_FALSE(IsBase64(text)) << text;
        EXPECT_EQ(text, Base64Decode(text)) << text;
    }
    // A long text is checked without recursion or a pattern engine.
    const std::string longText(1 << 20, 'A');
    EXPECT_TRUE(IsBase64(longText));
    EXPECT_FALSE(IsBase64(longText + "="));
}

TEST(Base64HexTest, HexEncodesUpperCaseAndDecodesLeniently) {
    EXPECT_EQ("00AB", HexEncode(Bytes({0x00, 0xAB})));
    const unsigned char raw[] = {0x01, 0xEF, 0x7F};
    EXPECT_EQ("01EF7F", HexEncode(raw, sizeof raw));
    EXPECT_EQ("", HexEncode(""));

    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"00ab", Bytes({0x00, 0xAB})},
        {"00AB", Bytes({0x00, 0xAB})},
        {"ABC", Bytes({0xAB})},        // unpaired last digit dropped
        {"G0", Bytes({0xF0})},         // a non-digit counts as -1: -16 + 0
        {"0G", Bytes({0xFF})},         // 0 - 1
        {"GG", Bytes({0xEF})},         // -16 - 1
        {"\xFF\x80", Bytes({0xEF})},   // high bytes are non-digits too
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, HexDecode(c.text)) << c.text;

    unsigned char destination[4] = {0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(2u, HexDecodeInto("CAFE1", destination));
    EXPECT_EQ(0xCA, destination[0]);
    EXPECT_EQ(0xFE, destination[1]);
    EXPECT_EQ(0x11, destination[2]);  // nothing written past the decoded bytes
}

TEST(Base64HexTest, ByteHelpers) {
    EXPECT_EQ("efcdab", ReverseCharPairs("abcdef"));
    EXPECT_EQ("debc", ReverseCharPairs("abcde"));
    EXPECT_EQ("", ReverseCharPairs("a"));
    EXPECT_EQ("", ReverseCharPairs(""));

    const double codes[] = {65.0, 66.0};
    const std::string raw = StringFromCodes(codes, sizeof codes);
    ASSERT_EQ(16u, raw.size());
    EXPECT_EQ(0, std::memcmp(raw.data(), codes, 16));
    EXPECT_EQ(8u, StringFromCodes(codes, 15).size());  // rounded down to whole 8-byte codes
    EXPECT_EQ(0u, StringFromCodes(codes, 7).size());
}

}  // namespace
