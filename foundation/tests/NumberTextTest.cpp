/*
 * Tests the number-text helpers: reading leading integers and doubles out of text, clamping at the
 * type's limits, and formatting integers and doubles. One test pins concrete cases. Another shows
 * that a global locale with a decimal comma changes only the non-classic formatting. A third
 * compares each reader with strtol or with classic-locale stream extraction over fixed corner
 * cases and 2000 seeded random texts.
 */
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(NumberTextTest, ParseHexNumberReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"ff", 0xFF}, {"  1A2b", 0x1A2B}, {"12zz", 0x12}, {"zz", 0}, {"", 0}, {"FFFFFFFF", 0xFFFFFFFFu},
    };
    // Leading blanks are skipped and reading stops at the first non-hex character. Text with no
    // hex digit at all, such as "zz" or "", yields 0.
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseHexNumber(c.text)) << c.text;
}

TEST(NumberTextTest, NumberConversions) {
    struct IntCase {
        const char* text;
        int value;
    };
    // Values beyond the range clamp to INT_MAX or INT_MIN, and reading stops at the first
    // non-digit, so "12.9" gives 12.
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
    EXPECT_EQ(18446744073709551615ULL, StringToUInt64("18446744073709551615"));
    EXPECT_EQ(0u, StringToUInt64(""));

    EXPECT_EQ("-9223372036854775808", Int64ToString(INT64_MIN));
    EXPECT_EQ("1234567", IntToString(1234567));
    // With the last argument true the output ignores the global locale, as the comma-locale block
    // below shows; the value is rounded to the given decimals, so 3.14159 with 2 becomes "3.14".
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
    // std::locale::global returns the previous locale; it is kept in saved so the end of the test
    // can put it back for later tests.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_EQ("1234.50", FormatDouble(1234.5, 2, true));
    EXPECT_EQ("1.234,50", FormatDouble(1234.5, 2, false));
    // The reader still stops at '.', so "1234.5" gives 1234 and is not read as a grouped number.
    EXPECT_EQ(1234, StringToInt64("1234.5"));
    EXPECT_EQ("1234567", IntToString(1234567));
    std::locale::global(saved);
}

// The readers are the number scanner under the library's rules; the rules
// are those of the C library (StringToInt) and of stream extraction (the
// others). Compared with those on texts that probe every corner: blanks,
// signs, prefixes, limits, overflow, and random texts of the characters that
// matter.
TEST(NumberTextTest, ReadersAgreeWithTheLibraryConversions) {
    auto viaStrtol = [](const std::string& text) {
        const long value = std::strtol(text.c_str(), nullptr, 10);
        // strtol returns a long, which on 64-bit Linux is wider than int, so the lambda clamps to
        // int before comparing with StringToInt.
        return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    };
    // The value argument fixes the target type. A failed extraction stores 0, and an overflowing
    // one stores the type's limit, and that is what the readers must return.
    auto viaStream = [](const std::string& text, auto value, bool hex) {
        std::istringstream in(text);
        // The classic locale keeps the reference independent of any global locale another test may
        // have set.
        in.imbue(std::locale::classic());
        if (hex) in >> std::hex;
        in >> value;
        return value;
    };
    std::vector<std::string> texts = {
        "", " ", "+", "-", "+-1", "-+1", "0", "-0", "+0", "007", " \t\n\v\f\r42", "42 ", "4 2", "\x01" "5",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "-18446744073709551615", "-18446744073709551616", "99999999999999999999999", "-1", "-5", "1e5", "0x10",
        "0X1f", "0x", "0xg", "-0x1", "+0xff", "ff", "FFFFFFFF", "100000000", "-FFFFFFFF", "-100000000", "1,000",
        "\xD9\xA3",  // a non-ASCII digit is no digit
    };
    // A fixed seed makes the 2000 random texts the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    // Digits, signs, blank, tab, hex letters and the x of a 0x prefix are the characters that
    // change how a number is read.
    const std::string alphabet = "0123456789+- xXaF\t";
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(viaStrtol(text), StringToInt(text));
        EXPECT_EQ(viaStream(text, std::int64_t(0), false), StringToInt64(text));
        EXPECT_EQ(viaStream(text, std::uint64_t(0), false), StringToUInt64(text));
        EXPECT_EQ(viaStream(text, std::uint32_t(0), true), ParseHexNumber(text));
    }
}

}  // namespace
