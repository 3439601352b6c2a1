/*
 * Checks LongPath's kind, text and wide long form, and the free function ToLongWidePath, against
 * tables of input paths and expected UTF-16 results.
 */
#include "foundation/LongPath.h"

#include <gtest/gtest.h>

namespace {

TEST(LongPathTest, KindAndWideLongForm) {
    struct Case {
        const char* path;
        int kind;
        const char16_t* wide;
    };
    const Case cases[] = {
        {"D:\\a\\b", 0, u"\\\\?\\D:\\a\\b"},
        {"\\\\server\\share\\x", 1, u"\\\\?\\UNC\\server\\share\\x"},
        {"\\\\?\\D:\\a", 2, u"\\\\?\\D:\\a"},
        {"\\??\\D:\\a", 3, u"\\\\?\\D:\\a"},
        {"D:/a/b", 0, u"\\\\?\\D:\\a\\b"},
        {"a\\b", 0, u"\\\\?\\a\\b"},
        {"D:\\\xc3\xa4", 0, u"\\\\?\\D:\\\u00e4"},
        {"", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LongPath path(c.path);
        EXPECT_EQ(c.kind, path.GetKind());
        EXPECT_EQ(c.path, path.GetText());
        EXPECT_EQ(std::u16string(c.wide), path.GetWide());
        EXPECT_EQ(std::u16string(c.wide), std::u16string(path.GetWideChars()));
    }
}

TEST(LongPathTest, ToLongWidePathPrefixesOnlyRootedForwardSlashPaths) {
    struct Case {
        const char* path;
        const char16_t* wide;
    };
    // Only 'D:/' and '//server/share' gain \\?\, with their slashes kept. Backslash,
    // drive-relative, slash-rooted, server-only and already prefixed paths pass unchanged.
    const Case cases[] = {
        {"D:\\a", u"D:\\a"},
        {"D:/a", u"\\\\?\\D:/a"},
        {"//server/share", u"\\\\?\\//server/share"},
        {"//server", u"//server"},
        {"D:a", u"D:a"},
        {"/a/b", u"/a/b"},
        {"\\\\?\\D:/a", u"\\\\?\\D:/a"},
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(c.wide), ToLongWidePath(c.path)) << c.path;
}

}  // namespace
