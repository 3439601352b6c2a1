#include "foundation/NumberScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <string>

namespace {

// One read of a text into int32 by a named rule: whether it succeeds and the
// value it gives.
struct Case {
    const char* rule;
    const IntegerRules* rules;
    const char* text;
    bool ok;
    std::int32_t value;
};

TEST(NumberScanTest, EachNamedRuleReadsWhatItsCommentSays) {
    const Case cases[] = {
        // Leading number, the limit beyond the range.
        {"leading", &kLeadingInteger, " \t\n\v\f\r-17x", true, -17},
        {"leading", &kLeadingInteger, "+8", true, 8},
        {"leading", &kLeadingInteger, "12.9", true, 12},
        {"leading", &kLeadingInteger, "x1", false, 0},
        {"leading", &kLeadingInteger, "- 1", false, 0},
        {"leading", &kLeadingInteger, "99999999999", true, 2147483647},
        {"leading", &kLeadingInteger, "-2147483649", true, -2147483647 - 1},
        {"leading", &kLeadingInteger, "1,000", true, 1},  // no digit grouping
        // The same, 0 beyond the range.
        {"in range", &kLeadingIntegerInRange, "  -2147483648kg", true, -2147483647 - 1},
        {"in range", &kLeadingIntegerInRange, "2147483648", false, 0},
        {"in range", &kLeadingIntegerInRange, "99999999999999999999999", false, 0},
        // Hexadecimal as a stream reads it.
        {"hex", &kLeadingHexInteger, "  0x1A2bz", true, 0x1A2B},
        {"hex", &kLeadingHexInteger, "-0Xff", true, -255},
        {"hex", &kLeadingHexInteger, "0x", false, 0},
        // Whole texts.
        {"whole", &kWholeInteger, "-42", true, -42},
        {"whole", &kWholeInteger, "+7", true, 7},
        {"whole", &kWholeInteger, " 7", false, 0},
        {"whole", &kWholeInteger, "7 ", false, 0},
        {"whole", &kWholeInteger, "+-1", false, 0},
        {"whole", &kWholeInteger, "", false, 0},
        {"whole", &kWholeInteger, "2147483648", false, 0},
        {"whole after blanks", &kWholeIntegerAfterBlanks, " \t+12", true, 12},
        {"whole after blanks", &kWholeIntegerAfterBlanks, "12 ", false, 0},
        {"whole digits", &kWholeDigits, "1234", true, 1234},
        {"whole digits", &kWholeDigits, "+1", false, 0},
        {"whole digits", &kWholeDigits, "12a", false, 0},
        {"whole hex digits", &kWholeHexDigits, "0A1f", true, 0xA1F},
        {"whole hex digits", &kWholeHexDigits, "0x1", false, 0},
        // Leading digits, no blanks or sign.
        {"digits", &kLeadingDigits, "65535:x", true, 65535},
        {"digits", &kLeadingDigits, " 1", false, 0},
        {"digits", &kLeadingDigits, "-1", false, 0},
        {"digits", &kLeadingDigits, "4294967296", false, 0},
        {"wrapping digits", &kLeadingDigitsWrapping, "4294967297", true, 1},
        {"wrapping digits", &kLeadingDigitsWrapping, "2147483648", true, -2147483647 - 1},
        {"wrapping digits", &kLeadingDigitsWrapping, "18446744073709551617", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " '" + c.text + "'");
        std::int32_t value = 99;
        EXPECT_EQ(c.ok, ReadInteger(c.text, *c.rules, value));
        EXPECT_EQ(c.value, value);
    }
}

TEST(NumberScanTest, TheScanTellsWhereItStoppedAndWhatItSaw) {
    IntegerScan scan = ScanInteger("  -0042rest", kLeadingInteger);
    EXPECT_EQ(4u, scan.digitCount);
    EXPECT_TRUE(scan.negative);
    EXPECT_FALSE(scan.overflow);
    EXPECT_EQ(42u, scan.magnitude);
    EXPECT_EQ(7u, scan.end);
    EXPECT_TRUE(scan.complete);

    scan = ScanInteger("18446744073709551616", kLeadingDigits);  // 2^64
    EXPECT_TRUE(scan.overflow);
    EXPECT_EQ(0u, scan.magnitude);  // modulo 2^64
    EXPECT_EQ(20u, scan.end);

    // A fixed-width field: at most maxDigits digits are taken.
    IntegerRules field = kLeadingDigits;
    field.maxDigits = 4;
    scan = ScanInteger("202403", field);
    EXPECT_EQ(2024u, scan.magnitude);
    EXPECT_EQ(4u, scan.end);
    field.wholeText = true;
    EXPECT_FALSE(ScanInteger("202403", field).complete);

    scan = ScanInteger("12 ", kWholeInteger);
    EXPECT_EQ(12u, scan.magnitude);
    EXPECT_FALSE(scan.complete);
}

TEST(NumberScanTest, OverflowRulesPerType) {
    // The limit: signed types saturate; unsigned ones negate a magnitude that
    // fits, as strtoul and stream extraction do, and saturate otherwise.
    EXPECT_EQ(std::numeric_limits<std::int64_t>::min(), ReadIntegerOrZero<std::int64_t>("-9223372036854775809", kLeadingInteger));
    EXPECT_EQ(65535u, ReadIntegerOrZero<unsigned short>("70000", kLeadingInteger));
    EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), ReadIntegerOrZero<std::uint64_t>("-1", kLeadingInteger));
    EXPECT_EQ(1u, ReadIntegerOrZero<std::uint64_t>("-18446744073709551615", kLeadingInteger));
    EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(),
              ReadIntegerOrZero<std::uint64_t>("-18446744073709551616", kLeadingInteger));
    EXPECT_EQ(0u, ReadIntegerOrZero<std::uint32_t>("-0", kWholeInteger));
    // Failing rules refuse a negative unsigned value.
    std::uint32_t unsignedValue = 5;
    EXPECT_FALSE(ReadInteger("-1", kWholeInteger, unsignedValue));
    EXPECT_EQ(0u, unsignedValue);

    // Wrapping takes the low bits, for signed types with the top one as sign.
    EXPECT_EQ(-1, ReadIntegerOrZero<std::int8_t>("255", kLeadingDigitsWrapping));
    EXPECT_EQ(0, ReadIntegerOrZero<std::int8_t>("256", kLeadingDigitsWrapping));
    IntegerRules wrapping = kWholeInteger;
    wrapping.overflow = IntegerOverflow::kWrap;
    EXPECT_EQ(1, ReadIntegerOrZero<std::int8_t>("-255", wrapping));
    EXPECT_EQ(0xFFFFFFFFu, ReadIntegerOrZero<std::uint32_t>("-1", wrapping));
}

// A GUI sets the process-wide locale from the environment; no reader of
// numbers may follow it.
TEST(NumberScanTest, TheGlobalLocaleChangesNothing) {
    struct GroupingPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    EXPECT_EQ(1, ReadIntegerOrZero<int>("1.234", kLeadingInteger));
    EXPECT_DOUBLE_EQ(1.5, ScanLeadingDouble("1.5,7"));
    std::locale::global(saved);
}

TEST(NumberScanTest, LeadingDoubles) {
    bool found = false;
    EXPECT_DOUBLE_EQ(-0.25, ScanLeadingDouble(" -.25kg", &found));
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(0.0, ScanLeadingDouble("kg", &found));
    EXPECT_FALSE(found);
    EXPECT_DOUBLE_EQ(1500.0, ScanLeadingDouble("1.5e3"));
}

}  // namespace
