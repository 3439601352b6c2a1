/*
 * Tests that environment variables replace the built-in scramble start byte, passphrase, salt and
 * RPC key, and that a malformed value keeps the default. Each malformed variable is reported to
 * standard error at most once per process, so the expected count depends on how often the test has
 * run.
 */
#include "foundation/BuiltInKeys.h"

#include "testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ScopedEnv;

TEST(BuiltInKeysTest, EnvironmentOverridesTheDefaults) {
    std::string defaultKey;
    {
        // Passing nullptr unsets the variable so the default key is read, not an inherited
        // override.
        ScopedEnv unset("TAMBERLO_RPC_KEY", nullptr);
        defaultKey = GetRpcScrambleKey();
    }
    // The default key has 10 characters, the same length as the override used below.
    ASSERT_EQ(10u, defaultKey.size());

    ScopedEnv start("TAMBERLO_BRANDING_START", "17");
    ScopedEnv passphrase("TAMBERLO_VALUE_PASSPHRASE", "ABCDEFGHIJKL");
    ScopedEnv salt("TAMBERLO_VALUE_SALT", "abcdefghijklmnopqr");
    ScopedEnv key("TAMBERLO_RPC_KEY", "0123456789");
    EXPECT_EQ(17, GetBrandingScrambleStart());
    const std::vector<int> codes = GetValuePassphraseCodes();
    ASSERT_EQ(12u, codes.size());
    EXPECT_EQ('A', codes[0]);
    EXPECT_EQ('L', codes[11]);
    EXPECT_EQ(18u, GetValueSaltCodes().size());
    EXPECT_EQ('r', GetValueSaltCodes()[17]);
    EXPECT_EQ("0123456789", GetRpcScrambleKey());
}

TEST(BuiltInKeysTest, AValueOfTheWrongFormKeepsTheDefaultAndIsReportedOnce) {
    unsigned char defaultStart;
    std::string defaultKey;
    {
        ScopedEnv start("TAMBERLO_BRANDING_START", nullptr);
        ScopedEnv key("TAMBERLO_RPC_KEY", nullptr);
        defaultStart = GetBrandingScrambleStart();
        defaultKey = GetRpcScrambleKey();
    }
    // These are out of byte range, negative, empty, and a number with trailing text; each keeps
    // the default start byte.
    const char* const badStarts[] = {"256", "-1", "", "12x"};
    testing::internal::CaptureStderr();
    for (const char* bad : badStarts) {
        ScopedEnv start("TAMBERLO_BRANDING_START", bad);
        EXPECT_EQ(defaultStart, GetBrandingScrambleStart()) << bad;
    }
    {
        // A key shorter than 10 characters is refused; it is read twice so the test can show it is
        // reported only once.
        ScopedEnv key("TAMBERLO_RPC_KEY", "short");
        EXPECT_EQ(defaultKey, GetRpcScrambleKey());
        EXPECT_EQ(defaultKey, GetRpcScrambleKey());
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // Read on every use, reported once per variable and process: a repeated
    // run of this test (--gtest_repeat) sees no line at all.
    static int runs = 0;
    const std::size_t expected = ++runs == 1 ? 1 : 0;
    for (const char* name : {"TAMBERLO_BRANDING_START", "TAMBERLO_RPC_KEY"}) {
        const std::string line = std::string("Ignoring ") + name + ":";
        std::size_t count = 0;
        // Searching again from at + 1 counts every occurrence, including lines that follow each
        // other directly.
        for (std::size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1)) ++count;
        EXPECT_EQ(expected, count) << errors;
    }
}

}  // namespace
