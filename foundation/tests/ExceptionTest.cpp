/*
 * Checks that the throw helpers raise an Exception carrying the text built in a MessageStream
 * together with its code, and that copies of a MessageStream share one text and code rather than
 * duplicating them.
 */
#include "foundation/Exception.h"

#include <gtest/gtest.h>

TEST(ExceptionTest, HelpersThrowTheComposedTextWithTheirCodes) {
    try {
        // A stream from Create with nothing written throws an empty text with code 101.
        ThrowException(MessageStream::Create());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ("", e.what());
        EXPECT_EQ(101, e.GetCode());
    }
    try {
        MessageStream s = MessageStream::Create();
        s << "bad value " << -42;
        ThrowInvalidArgument(s);
        FAIL();
    } catch (const Exception& e) {  // caught as the base class
        EXPECT_STREQ("bad value -42", e.what());
        EXPECT_EQ(105, e.GetCode());
    }
    try {
        MessageStream s(106);
        s << "Setting " << 1234567 << " not found";
        ThrowWithCode(s);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ("Setting 1234567 not found", e.what());  // no digit grouping
        EXPECT_EQ(106, e.GetCode());
    }
}

TEST(ExceptionTest, CopiesOfAMessageStreamShareTheirText) {
    MessageStream first(7);
    // The copy is taken before anything is written yet sees later writes, so copies share their
    // state.
    MessageStream second = first;
    first << "written " << "through the first";
    EXPECT_EQ("written through the first", second.GetText());
    EXPECT_EQ(7, second.GetCode());
}
