/*
 * Runs the UTF-8 to UTF-16 conversion table against the Utf8ToWide and WideToUtf8 declared in
 * Utf16Text.h: valid sequences of one to four bytes convert, four bytes give a surrogate pair,
 * ill-formed bytes become U+FFFD, and unpaired surrogates become the UTF-8 replacement on the way
 * back.
 */
#include "foundation/Utf16Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each byte that cannot start or continue a sequence gets its own replacement, while a valid
// prefix cut short gives a single one.
TEST(Utf16TextTest, Utf8ToWideConvertsAndReplacesIllFormedInput) {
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
    // The failing case prints its name.
    for (const Case& c : cases) EXPECT_EQ(c.wide, Utf8ToWide(c.utf8)) << c.name;
}

// Surrogates are valid only as a high followed by a low; any other placement gives one replacement
// per unit.
TEST(Utf16TextTest, WideToUtf8ConvertsAndReplacesUnpairedSurrogates) {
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
    // A well-formed text must come back byte for byte after both conversions.
    EXPECT_EQ(text, WideToUtf8(Utf8ToWide(text)));
}

}  // namespace
