#pragma once
// Assertions on the exception family of foundation/Exception.h.

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

// Expects `call` to throw E (Exception or a class derived from it) with this
// code and, when `text` is not null, exactly this text. A call that returns
// is a failure; `context` names the case in every failure message. Any other
// exception passes through to the test.
template <class E = Exception>
void ExpectThrows(const std::function<void()>& call, int code, const char* text = nullptr,
                  const std::string& context = "") {
    try {
        call();
        ADD_FAILURE() << context << ": no exception";
    } catch (const E& e) {
        EXPECT_EQ(code, e.GetCode()) << context;
        if (text != nullptr) {
            EXPECT_STREQ(text, e.what()) << context;
        }
    }
}

// ExpectThrows for InvalidArgumentException, code 105.
inline void ExpectInvalidArgument(const std::function<void()>& call, const char* text = nullptr,
                                  const std::string& context = "") {
    ExpectThrows<InvalidArgumentException>(call, kErrorInvalidArgument, text, context);
}

// The code of the Exception that `call` throws, its text stored in *message
// when given; 0 when the call returns.
inline int ThrownCode(const std::function<void()>& call, std::string* message = nullptr) {
    try {
        call();
    } catch (const Exception& e) {
        if (message) *message = e.what();
        return e.GetCode();
    }
    return 0;
}

}  // namespace testsupport
