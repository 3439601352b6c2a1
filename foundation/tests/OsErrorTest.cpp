/*
 * Checks that an OS error number becomes a message of the form "step: system text", that an
 * unknown number falls back to a placeholder showing it in hex, and that ThrowOsError raises
 * Exception with code 101 and that same text.
 */
#include "foundation/OsError.h"

#include "foundation/Exception.h"
#include "foundation/Win32Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(OsErrorTest, MessagesAndExceptionsNameTheStepAndTheSystemText) {
    EXPECT_EQ("Unable to open process: " + GetErrorDescription(ENOENT), OsErrorMessage("Unable to open process", ENOENT));
    EXPECT_EQ("x: No error description found (0xffffffff)", OsErrorMessage("x", -1));
    try {
        ThrowOsError("Unable to create process", EACCES);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        EXPECT_EQ("Unable to create process: " + GetErrorDescription(EACCES), e.what());
    }
}

}  // namespace
