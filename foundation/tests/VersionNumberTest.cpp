/*
 * Checks VersionNumber parsing, comparison and state. ParseVersionNumber reads up to four digit
 * runs from any text into major, minor, build and revision, wrapping each run modulo 2^32 into a
 * signed int, and writes the target only when the result is valid. Comparison looks at the four
 * parts in order and ignores the text, and the accessors show how IsSet, SetText and Clear behave
 * apart from parsing.
 */
#include "foundation/VersionNumber.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(VersionNumberTest, ParsesDigitRunsFromAnyText) {
    struct Case {
        const char* text;
        bool valid;
        int major, minor, build, revision;
    };
    const Case cases[] = {
        {"12.1.1.12243", true, 12, 1, 1, 12243},
        {"12.1", true, 12, 1, 0, 0},
        {"12-1-1-12243", true, 12, 1, 1, 12243},
        {"12.1 build 1 r12243", true, 12, 1, 1, 12243},
        {"1.2.3.4.5", true, 1, 2, 3, 4},
        {"v12.1", true, 0, 12, 1, 0},  // no leading digit: major 0, first run is minor
        {"0.1", true, 0, 1, 0, 0},
        {"12.", true, 12, 0, 0, 0},
        {"4294967297.0", true, 1, 0, 0, 0},  // 2^32 + 1 wraps to 1
    };
    for (const Case& c : cases) {
        // Starts with 7s and a text, so the checks show that parsing overwrote all four parts but
        // kept the text.
        VersionNumber version("label", 7, 7, 7, 7);
        EXPECT_EQ(c.valid, ParseVersionNumber(c.text, &version)) << c.text;
        EXPECT_EQ(c.major, version.GetMajor()) << c.text;
        EXPECT_EQ(c.minor, version.GetMinor()) << c.text;
        EXPECT_EQ(c.build, version.GetBuild()) << c.text;
        EXPECT_EQ(c.revision, version.GetRevision()) << c.text;
        EXPECT_EQ("label", version.GetText()) << "parsing never sets the text";
    }
}

TEST(VersionNumberTest, InvalidTextsLeaveTheTargetUntouched) {
    // A result counts only when major or minor is above 0: "0.1" is valid while "0.0.5" is not.
    const char* const invalid[] = {
        "",
        "no digits here",
        "0.0.5",
        "0.0.0.1",
        "2147483648.0",  // wraps to INT_MIN: a negative major is not above 0
        "4294967295",    // wraps to -1
    };
    for (const char* text : invalid) {
        VersionNumber version("label", 7, 8, 9, 10);
        EXPECT_FALSE(ParseVersionNumber(text, &version)) << text;
        // Equality ignores the text, so this checks only that the four parts are unchanged.
        EXPECT_EQ(VersionNumber("", 7, 8, 9, 10), version) << text;
        // A null target still gives false.
        EXPECT_FALSE(ParseVersionNumber(text, nullptr)) << text;
    }
    EXPECT_FALSE(ParseVersionNumber(nullptr, nullptr));

    // A client whose version text does not parse counts as older.
    VersionNumber installed;
    VersionNumber threshold;
    EXPECT_FALSE(VersionNumber::Parse("unknown", installed));
    EXPECT_TRUE(VersionNumber::Parse("12.1.1.12243", threshold));
    EXPECT_EQ("0.0.0.0", installed.ToString());
    EXPECT_TRUE(installed < threshold);
}

TEST(VersionNumberTest, OverlongDigitRunsWrapWithoutOverflow) {
    // A run of many digits is computed modulo 2^32; the sanitizer would
    // flag signed overflow here.
    VersionNumber version;
    const std::string text = std::string(200, '9') + ".3";
    // The 200-digit run wraps to some major value; only the minor part after it is checked.
    ParseVersionNumber(text.c_str(), &version);
    EXPECT_EQ(3, version.GetMinor());
    VersionNumber wrapped;
    ASSERT_TRUE(ParseVersionNumber("4294967297.4294967298.4294967299.2147483648", &wrapped));
    // Each run wraps modulo 2^32: 2^32 + 1, + 2 and + 3 give 1, 2 and 3, and 2^31 gives INT_MIN.
    EXPECT_EQ("1.2.3.-2147483648", wrapped.ToString());
}

TEST(VersionNumberTest, ComparesPartByPart) {
    const VersionNumber v(std::string(), 12, 1, 1, 12243);
    struct Case {
        VersionNumber other;
        bool less, equal;  // v < other, v == other
    };
    const Case cases[] = {
        {VersionNumber("", 12, 1, 2, 0), true, false},
        {VersionNumber("", 12, 1, 1, 12243), false, true},
        {VersionNumber("", 12, 1, 1, 12244), true, false},
        {VersionNumber("", 13, 0, 0, 0), true, false},
        {VersionNumber("", 11, 9, 9, 99999), false, false},
        {VersionNumber("", 12, 0, 99, 99999), false, false},
        {VersionNumber("", 12, 1, 1, -1), false, false},  // signed parts
        {VersionNumber("other text", 12, 1, 1, 12243), false, true},  // the text takes no part
    };
    for (const Case& c : cases) {
        // The name shows both versions when a case fails.
        const std::string name = v.ToString() + " vs " + c.other.ToString();
        EXPECT_EQ(c.less, v < c.other) << name;
        EXPECT_EQ(c.equal, v == c.other) << name;
        EXPECT_EQ(!c.equal, v != c.other) << name;
        EXPECT_EQ(c.less || c.equal, v <= c.other) << name;
        EXPECT_EQ(!c.less && !c.equal, v > c.other) << name;
        EXPECT_EQ(!c.less, v >= c.other) << name;
    }
}

TEST(VersionNumberTest, AccessorsAndState) {
    VersionNumber version;
    EXPECT_FALSE(version.IsSet());
    EXPECT_EQ("0.0.0.0", version.ToString());

    // Set bypasses the validity rule, so IsSet turns true even for 0.0.0.1.
    version.Set(0, 0, 0, 1);
    EXPECT_TRUE(version.IsSet());  // although parsing "0.0.0.1" is not valid
    int major = -1, minor = -1, build = -1, revision = -1;
    version.Get(major, minor, build, revision);
    EXPECT_EQ(0, major);
    EXPECT_EQ(1, revision);

    version.SetText("12.1 beta");
    EXPECT_EQ("12.1 beta", version.GetText());
    // A null text is stored as empty.
    version.SetText(nullptr);
    EXPECT_EQ("", version.GetText());

    VersionNumber full("text", 12, 1, 1, 12243);
    EXPECT_EQ("12.1.1.12243", full.ToString());
    // Clear empties the text and resets the parts, so IsSet turns false.
    full.Clear();
    EXPECT_EQ("", full.GetText());
    EXPECT_FALSE(full.IsSet());
}

}  // namespace
