#include "foundation/ByteSize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "foundation/Exception.h"
#include "testsupport/ExpectThrows.h"

namespace {

const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

using testsupport::ExpectInvalidArgument;

TEST(ByteSizeTest, FormatByteSize) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {999, "999 B"},
        {1000, "1000 B"},
        {1001, "0.98 KB"},  // 1001 to 1024 go up one unit
        {1023, "1 KB"},     // 0.999 carries into the integer
        {1024, "1 KB"},
        {1536, "1.50 KB"},  // a tens digit keeps its trailing zero
        {1034, "1.01 KB"},  // a leading zero before a single decimal
        {10240, "10 KB"},   // a zero decimal is not written
        {10752, "10.5 KB"},
        {15000, "14.6 KB"},
        {1000000, "977 KB"},  // no decimals from 100 up, rounded on the remainder
        {1048576, "1 MB"},
        {5000000, "4.77 MB"},
        {123456789, "118 MB"},
        {kMax, "8 EB"},
        {-5, "-5 B"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatByteSize(c.count, 0)) << c.count;
}

TEST(ByteSizeTest, FormatSizeWithUnitStartsAtTheGivenUnit) {
    EXPECT_EQ("1.50K", FormatSizeWithUnit(1536, 0));
    EXPECT_EQ("5K", FormatSizeWithUnit(5, 1));
    EXPECT_EQ("2M", FormatSizeWithUnit(2048, 1));
    EXPECT_EQ("1000K", FormatSizeWithUnit(1000, 1));
    // Rounding to the nearest unit works from a larger first unit too:
    // 150000 K = 146.48 M, 150000 + 512 K = 146.98 M -> 147 M.
    EXPECT_EQ("146M", FormatSizeWithUnit(150000, 1));
    EXPECT_EQ("147M", FormatSizeWithUnit(150000 + 512, 1));
    EXPECT_EQ("195Y", FormatSizeWithUnit(200000, 7));
    // A count in a large unit used to overflow the rounding product.
    EXPECT_EQ("195E", FormatSizeWithUnit(200000, 5));
    EXPECT_EQ("1 KB", FormatByteSize(1, 1));
}

TEST(ByteSizeTest, UnitsOutsideTheTableAreRejected) {
    ExpectInvalidArgument([] { FormatSizeWithUnit(1, -1); }, nullptr, "negative unit");
    ExpectInvalidArgument([] { FormatSizeWithUnit(1, 9); }, nullptr, "unit 9");
    ExpectInvalidArgument([] { FormatByteSize(2000, 8); }, nullptr, "beyond Y");
    ExpectInvalidArgument([] { FormatSizeWithUnit(kMax, 3); }, nullptr, "int64 max from G");
}

TEST(ByteSizeTest, RoundedFormsCutToThreeSignificantDigits) {
    struct Case {
        std::int64_t count;
        std::int64_t rounded;
    };
    const Case cases[] = {
        {0, 0},
        {999, 999},
        {1235, 1240},
        {1999, 2000},
        {9995, 10000},
        {123456, 123000},
        {123500, 124000},
        {kMax, 9220000000000000000LL},  // the half-up addition must not overflow
    };
    for (const Case& c : cases) EXPECT_EQ(c.rounded, RoundToThreeDigits(c.count)) << c.count;

    EXPECT_EQ("117 MB", FormatRoundedByteSize(123456789));
    EXPECT_EQ("9.96 KB", FormatRoundedByteSize(10240));
    EXPECT_EQ("1.01 KB", FormatRoundedByteSize(1025));

    ExpectInvalidArgument([] { RoundToThreeDigits(-1); }, "Size should be non-negative", "round");
    ExpectInvalidArgument([] { FormatRoundedByteSize(kMin); }, "Size should be non-negative", "format");
}

TEST(ByteSizeTest, DigitsAndPowers) {
    EXPECT_EQ(0, CountDecimalDigits(0));
    EXPECT_EQ(1, CountDecimalDigits(9));
    EXPECT_EQ(2, CountDecimalDigits(10));
    EXPECT_EQ(3, CountDecimalDigits(-999));
    EXPECT_EQ(19, CountDecimalDigits(kMax));
    EXPECT_EQ(19, CountDecimalDigits(kMin));

    EXPECT_EQ(1, PowerOfTen(0));
    EXPECT_EQ(1000000000000000000LL, PowerOfTen(18));
    ExpectInvalidArgument([] { PowerOfTen(19); }, nullptr, "10^19");
    ExpectInvalidArgument([] { PowerOfTen(-1); }, nullptr, "10^-1");

    const SignificantDigits digits(123456);
    EXPECT_EQ(123456, digits.GetValue());
    EXPECT_EQ(6, digits.GetDigitCount());
    EXPECT_EQ(3, digits.GetDroppedDigits());
    EXPECT_EQ(123, digits.GetLeadingPart());
    const SignificantDigits small(42);
    EXPECT_EQ(0, small.GetDroppedDigits());
    EXPECT_EQ(42, small.GetLeadingPart());
    EXPECT_EQ(922, SignificantDigits(kMax).GetLeadingPart());
}

TEST(ByteSizeTest, SizeCodes) {
    struct Case {
        std::int64_t count;
        std::uint16_t code;
        std::int64_t decoded;
    };
    const Case cases[] = {
        {0, 0x0000, 0},
        {7, 0x7000, 7},
        {123456, 0x3312, 123000},
        {999, 0x9099, 999},
        {9995, 0x0210, 10000},  // rounds to 100 * 10^2
        {999000000000000000LL, 0x9F99, 999000000000000000LL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, EncodeSizeCode(c.count)) << c.count;
        EXPECT_EQ(c.decoded, DecodeSizeCode(c.code)) << c.count;
    }
    // Every code decodes inside the 64-bit range, digits above 9 included.
    EXPECT_EQ(1665000000000000000LL, DecodeSizeCode(0xFFFF));

    ExpectInvalidArgument([] { EncodeSizeCode(-1); }, "Size should be non-negative", "negative");
    // 999.5 * 10^15 rounds to 10^18: the exponent would need 16.
    ExpectInvalidArgument([] { EncodeSizeCode(999500000000000000LL); }, nullptr, "10^18");
    ExpectInvalidArgument([] { EncodeSizeCode(kMax); }, nullptr, "int64 max");
}

TEST(ByteSizeTest, BytesToMiBRoundedUp) {
    const std::int64_t twoPiB = std::int64_t(1) << 51;
    struct Case {
        std::int64_t count;
        int mib;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {1048576, 1},
        {1048577, 2},
        {twoPiB - 1048576, 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mib, BytesToMiBRoundedUp(c.count)) << c.count;

    ExpectInvalidArgument([=] { BytesToMiBRoundedUp(twoPiB); }, "Sizes >= 2 PiB are not supported", "2 PiB");
    ExpectInvalidArgument([=] { BytesToMiBRoundedUp(kMax); }, "Sizes >= 2 PiB are not supported", "max");
    // The last MiB below 2 PiB rounds up to 2^31, beyond the int result.
    ExpectInvalidArgument([=] { BytesToMiBRoundedUp(twoPiB - 1); }, "Sizes >= 2 PiB are not supported", "last");
    ExpectInvalidArgument([=] { BytesToMiBRoundedUp(kMin); }, nullptr, "min");
}

TEST(ByteSizeTest, ParseSizeText) {
    struct Case {
        const char* text;
        std::int64_t count;
    };
    const Case cases[] = {
        {"1.5G", 1610612736},
        {"1.5g", 0},     // lower-case letters are no units
        {"1.5 GB", 0},   // the blank is the unit character
        {"100", 0},      // no unit
        {"K12", 12288},  // the unit may stand anywhere
        {"12KB", 12288},
        {"0.5B", 1},     // rounded half up
        {"512B", 512},
        {"2T", 2199023255552LL},
        {"1E", 1152921504606846976LL},
        {"B", 0},        // no number: -1 * 1 + 0.5
        {"K", -1023},    // no number: -1 * 1024 + 0.5
        {"", 0},
        {"1.2.3M", 1258291},  // the number stops at the second point
        {"7X", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.count, ParseSizeText(c.text)) << c.text;

    // Numbers beyond the 64-bit range are rejected instead of converted.
    ExpectInvalidArgument([] { ParseSizeText("8E"); }, nullptr, "8E");
    ExpectInvalidArgument([] { ParseSizeText(std::string(400, '9') + "B"); }, nullptr, "400 digits");
    EXPECT_EQ(0, ParseSizeText(std::string(400, '9')));  // no unit is still 0
}

}  // namespace
