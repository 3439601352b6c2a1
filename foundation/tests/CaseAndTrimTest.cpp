/*
 * Checks the ASCII string helpers: trimming by a set of characters, splitting at the first
 * separator, shortening the middle of long text, flattening line ends, upper-casing and
 * case-insensitive comparison. Each test calls the helpers directly with literal inputs and
 * compares their outputs, and no state is shared between tests.
 */
#include "foundation/CaseAndTrim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CaseAndTrimTest, TrimSplitAndShorten) {
    EXPECT_EQ("a b", Trim("  a b  ", " "));
    EXPECT_EQ("", Trim("    ", " "));
    EXPECT_EQ("x", Trim("\t\r\nx\r\n", " \t\r\n"));
    EXPECT_EQ(" a ", Trim(" a ", ""));

    // value starts as a sentinel so the failing split below can show that SplitKeyValue then
    // leaves value alone and puts the whole text into key.
    std::string key, value = "untouched";
    EXPECT_TRUE(SplitKeyValue("Name=a=b", key, value));
    EXPECT_EQ("Name", key);
    EXPECT_EQ("a=b", value);
    value = "untouched";
    EXPECT_FALSE(SplitKeyValue("NoEquals", key, value));
    EXPECT_EQ("NoEquals", key);
    EXPECT_EQ("untouched", value);

    std::string left, right;
    EXPECT_TRUE(SplitAt("user:pa:ss", ':', left, right));
    EXPECT_EQ("user", left);
    EXPECT_EQ("pa:ss", right);
    // Without the separator SplitAt still returns true and copies the whole text into both halves.
    EXPECT_TRUE(SplitAt("abc", ':', left, right));
    EXPECT_EQ("abc", left);
    EXPECT_EQ("abc", right);

    const std::string twenty = "abcdefghijklmnopqrst";
    // Each end keeps width / 2 - 2 characters around two dots: width 10 keeps 3 (8 characters in
    // all), width 6 keeps 1, giving a..t; width 4 would keep none and width 0 less than none, so
    // both leave the text whole, as does a width equal to its length.
    EXPECT_EQ("abc..rst", ShortenMiddle(twenty, 10));
    EXPECT_EQ("abc..rst", ShortenMiddle(twenty, 11));  // k = 11 / 2 - 2 = 3
    EXPECT_EQ(twenty, ShortenMiddle(twenty, 4));
    EXPECT_EQ(twenty, ShortenMiddle(twenty, 0));
    EXPECT_EQ(twenty, ShortenMiddle(twenty, 20));
    EXPECT_EQ("a..t", ShortenMiddle(twenty, 6));

    // Each carriage return and each line feed becomes one blank, so a CR LF pair gives two blanks;
    // tabs and a NUL byte pass through unchanged.
    EXPECT_EQ("one  two three ", SingleLine("one\r\ntwo\nthree\r"));
    EXPECT_EQ(std::string("tab\tand\0nul", 11), SingleLine(std::string("tab\tand\0nul", 11)));
    EXPECT_EQ("", SingleLine(""));
}

TEST(CaseAndTrimTest, CaseInsensitiveComparison) {
    EXPECT_EQ('A', ToUpperAscii('a'));
    EXPECT_EQ('Z', ToUpperAscii('z'));
    EXPECT_EQ('@', ToUpperAscii('@'));
    EXPECT_EQ('\xE9', ToUpperAscii('\xE9'));  // only ASCII letters change
    std::string text = "path\\File.txt";
    ToUpperAscii(text);
    EXPECT_EQ("PATH\\FILE.TXT", text);

    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // An unequal byte after upper-casing yields -1 or 1, while a text that is a prefix of the
    // other yields the length difference, 5 - 2 = 3 for abcde against AB.
    const Case cases[] = {
        {"abc", "ABD", -1},  {"ABD", "abc", 1},  {"abc", "ABC", 0},  {"ab", "ABC", -1},
        {"abcde", "AB", 3},  {"", "", 0},        {"\xE9", "\xC9", 1},  // high bytes compared unchanged
        {"a", "\x80", -1},   // as unsigned bytes
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, CompareNoCase(c.a, c.b)) << c.a << " / " << c.b;

    EXPECT_TRUE(EqualsNoCase('q', 'Q'));
    EXPECT_FALSE(EqualsNoCase('q', 'r'));
}

}  // namespace
