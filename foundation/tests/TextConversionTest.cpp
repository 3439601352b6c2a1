/*
 * Checks the text helpers one group at a time: UTF-8 and UTF-16 conversion with replacement of
 * ill-formed input, base64 and hex encoding and decoding, parsing of leading numbers, trimming and
 * splitting, middle shortening, ASCII-only case handling, number formatting under a changed global
 * locale, and raw byte helpers. Each group is a table of cases, and every failure prints the
 * input. Invalid input is never thrown; it is replaced, returned unchanged or decoded leniently as
 * each group shows.
 */
#include "foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <locale>
#include <string>

namespace {

// A byte text from byte values, for zero and high bytes.
std::string Bytes(std::initializer_list<unsigned char> values) { return std::string(values.begin(), values.end()); }

// Each byte that cannot start or continue a valid sequence gets its own U+FFFD, while a valid
// prefix cut short by a later byte or the end gives one U+FFFD in all.
TEST(TextConversionTest, Utf8ToWideConvertsAndReplacesIllFormedInput) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        {"four-byte gives a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated sequence is one replacement", "\xE2\x82z", u"\uFFFDz"},
        {"truncated at the end", "ok\xF0\x9F\x98", u"ok\uFFFD"},
        {"embedded zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.wide, Utf8ToWide(c.utf8)) << c.name;
}

// Each surrogate without its partner becomes the three-byte UTF-8 replacement; a low before a high
// is two lone halves.
TEST(TextConversionTest, WideToUtf8ConvertsAndReplacesUnpairedSurrogates) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"mixed", u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.utf8, WideToUtf8(c.wide)) << c.name;

    // Every well-formed text survives the round trip.
    const std::string text = "Gr\xC3\xBC\xC3\x9F""e \xE2\x82\xAC \xF0\x9F\x98\x80";
    // Converting to UTF-16 and back must give the same bytes.
    EXPECT_EQ(text, WideToUtf8(Utf8ToWide(text)));
}

TEST(TextConversionTest, Base64EncodesAndDecodes) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // One input byte gives two characters and two '=', two bytes give three and one '=', three
    // give four; "abcd" is one full group plus one byte.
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
        // Every encoder output must pass the checker, and decoding must give the input bytes back.
        EXPECT_TRUE(IsBase64(c.text)) << c.text;
        EXPECT_EQ(c.bytes, Base64Decode(c.text)) << c.text;
    }
}

TEST(TextConversionTest, MalformedBase64IsReturnedUnchanged) {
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
        // A text that fails the check is returned unchanged by the decoder rather than
        // half-decoded.
        EXPECT_EQ(text, Base64Decode(text)) << text;
    }
    // A long text is checked without recursion or a pattern engine.
    const std::string longText(1 << 20, 'A');
    EXPECT_TRUE(IsBase64(longText));
    EXPECT_FALSE(IsBase64(longText + "="));
}

TEST(TextConversionTest, HexEncodesUpperCaseAndDecodesLeniently) {
    EXPECT_EQ("00AB", HexEncode(Bytes({0x00, 0xAB})));
    const unsigned char raw[] = {0x01, 0xEF, 0x7F};
    EXPECT_EQ("01EF7F", HexEncode(raw, sizeof raw));
    // Upper-case digits, two per byte; the raw-buffer form takes an explicit length.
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
    // Each byte is high digit times 16 plus low digit, with a non-digit valued -1 and the sum kept
    // in the low 8 bits.
    for (const Case& c : cases) EXPECT_EQ(c.bytes, HexDecode(c.text)) << c.text;

    unsigned char destination[4] = {0x11, 0x11, 0x11, 0x11};
    // Five digits give two bytes; the unpaired last digit is dropped and the count of written
    // bytes is returned.
    EXPECT_EQ(2u, HexDecodeInto("CAFE1", destination));
    EXPECT_EQ(0xCA, destination[0]);
    EXPECT_EQ(0xFE, destination[1]);
    EXPECT_EQ(0x11, destination[2]);  // nothing written past the decoded bytes
}

TEST(TextConversionTest, ParseHexNumberReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"ff", 0xFF}, {"  1A2b", 0x1A2B}, {"12zz", 0x12}, {"zz", 0}, {"", 0}, {"FFFFFFFF", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseHexNumber(c.text)) << c.text;
}

TEST(TextConversionTest, TrimSplitAndShorten) {
    EXPECT_EQ("a b", Trim("  a b  ", " "));
    EXPECT_EQ("", Trim("    ", " "));
    EXPECT_EQ("x", Trim("\t\r\nx\r\n", " \t\r\n"));
    // An empty set of characters trims nothing.
    EXPECT_EQ(" a ", Trim(" a ", ""));

    std::string key, value = "untouched";
    // Splits at the first '=', so the value may itself contain '='.
    EXPECT_TRUE(SplitKeyValue("Name=a=b", key, value));
    EXPECT_EQ("Name", key);
    EXPECT_EQ("a=b", value);
    value = "untouched";
    EXPECT_FALSE(SplitKeyValue("NoEquals", key, value));
    // Without '=' the whole text goes to key, the value is left alone, and the result is false.
    EXPECT_EQ("NoEquals", key);
    EXPECT_EQ("untouched", value);

    std::string left, right;
    EXPECT_TRUE(SplitAt("user:pa:ss", ':', left, right));
    EXPECT_EQ("user", left);
    EXPECT_EQ("pa:ss", right);
    // Without the separator the split still succeeds, and both halves receive the whole text.
    EXPECT_TRUE(SplitAt("abc", ':', left, right));
    EXPECT_EQ("abc", left);
    EXPECT_EQ("abc", right);

    const std::string twenty = "abcdefghijklmnopqrst";
    // Keeps k = 10 / 2 - 2 = 3 characters at each end around "..", giving 8 characters.
    EXPECT_EQ("abc..rst", ShortenMiddle(twenty, 10));
    EXPECT_EQ("abc..rst", ShortenMiddle(twenty, 11));  // k = 11 / 2 - 2 = 3
    // A limit of 4 gives k = 0, so the text is returned whole; the same holds for 0 and for a
    // limit equal to the length.
    EXPECT_EQ(twenty, ShortenMiddle(twenty, 4));
    EXPECT_EQ(twenty, ShortenMiddle(twenty, 0));
    EXPECT_EQ(twenty, ShortenMiddle(twenty, 20));
    // A limit of 6 gives k = 1: one character at each end.
    EXPECT_EQ("a..t", ShortenMiddle(twenty, 6));
}

TEST(TextConversionTest, CaseInsensitiveComparison) {
    EXPECT_EQ('A', ToUpperAscii('a'));
    EXPECT_EQ('Z', ToUpperAscii('z'));
    EXPECT_EQ('@', ToUpperAscii('@'));
    // Bytes above 127 are left as they are.
    EXPECT_EQ('\xE9', ToUpperAscii('\xE9'));  // only ASCII letters change
    std::string text = "path\\File.txt";
    ToUpperAscii(text);
    EXPECT_EQ("PATH\\FILE.TXT", text);

    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"abc", "ABD", -1},  {"ABD", "abc", 1},  {"abc", "ABC", 0},  {"ab", "ABC", -1},
        {"abcde", "AB", 3},  {"", "", 0},        {"\xE9", "\xC9", 1},  // high bytes compared unchanged
        {"a", "\x80", -1},   // as unsigned bytes
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, CompareNoCase(c.a, c.b)) << c.a << " / " << c.b;

    EXPECT_TRUE(EqualsNoCase('q', 'Q'));
    EXPECT_FALSE(EqualsNoCase('q', 'r'));
}

TEST(TextConversionTest, NumberConversions) {
    struct IntCase {
        const char* text;
        int value;
    };
    const IntCase ints[] = {
        {"42", 42},       {"  -17x", -17},  {"+8", 8},         {"abc", 0},          {"", 0},
        {"99999999999", INT_MAX},           {"-99999999999", INT_MIN},              {"12.9", 12},
    };
    for (const IntCase& c : ints) EXPECT_EQ(c.value, StringToInt(c.text)) << c.text;

    EXPECT_DOUBLE_EQ(1.5, StringToDouble(" 1.5kg"));
    EXPECT_DOUBLE_EQ(-0.25, StringToDouble("-.25"));
    EXPECT_DOUBLE_EQ(0.0, StringToDouble("x1"));

    EXPECT_EQ(-9223372036854775807LL - 1, StringToInt64("-9223372036854775808"));
    EXPECT_EQ(123, StringToInt64(" 123abc"));
    EXPECT_EQ(0, StringToInt64("abc"));
    // The full unsigned 64-bit range parses.
    EXPECT_EQ(18446744073709551615ULL, StringToUInt64("18446744073709551615"));
    EXPECT_EQ(0u, StringToUInt64(""));

    EXPECT_EQ("-9223372036854775808", Int64ToString(INT64_MIN));
    EXPECT_EQ("1234567", IntToString(1234567));
    // The count gives the digits after the point, with rounding; 0 drops the point.
    EXPECT_EQ("3.14", FormatDouble(3.14159, 2, true));
    EXPECT_EQ("2", FormatDouble(2.4, 0, true));
    EXPECT_EQ("-0.500", FormatDouble(-0.5, 3, true));

    // A process-wide locale with a decimal comma and digit grouping (as a
    // GUI sets from the environment) changes only the non-classic form.
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // std::locale::global returns the previous locale, kept here to restore it at the end; the new
    // locale owns the facet.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // With true the classic point is used whatever the global locale; with false the global comma
    // and grouping apply.
    EXPECT_EQ("1234.50", FormatDouble(1234.5, 2, true));
    EXPECT_EQ("1.234,50", FormatDouble(1234.5, 2, false));
    // Integer parsing is not affected by the global locale.
    EXPECT_EQ(1234, StringToInt64("1234.5"));
    EXPECT_EQ("1234567", IntToString(1234567));
    std::locale::global(saved);
}

TEST(TextConversionTest, ByteHelpers) {
    // Pairs are taken from the end and their order reversed; an unpaired first character is
    // dropped, so "abcde" gives "de" then "bc".
    EXPECT_EQ("efcdab", ReverseCharPairs("abcdef"));
    EXPECT_EQ("debc", ReverseCharPairs("abcde"));
    EXPECT_EQ("", ReverseCharPairs("a"));
    EXPECT_EQ("", ReverseCharPairs(""));

    const double codes[] = {65.0, 66.0};
    // The doubles are copied byte for byte, 8 bytes each.
    const std::string raw = StringFromCodes(codes, sizeof codes);
    ASSERT_EQ(16u, raw.size());
    EXPECT_EQ(0, std::memcmp(raw.data(), codes, 16));
    // The byte length is rounded down to whole codes, so 15 bytes give one code and 7 give none.
    EXPECT_EQ(8u, StringFromCodes(codes, 15).size());  // rounded down to whole 8-byte codes
    EXPECT_EQ(0u, StringFromCodes(codes, 7).size());
}

}  // namespace
