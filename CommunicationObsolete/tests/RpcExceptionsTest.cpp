/*
 * Checks the RPC exception family. Each of the four kinds can be caught both as RpcException and
 * as std::exception, and a logical error keeps its numeric code through a copy. The Throw helpers
 * take only the text built up in a MessageStream. CheckTransportError throws only for a set error
 * code, joining the context and the system message with ": ".
 */
#include "CommunicationObsolete/RpcExceptions.h"

#include <functional>

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

namespace {

TEST(RpcExceptionsTest, EveryKindIsCaughtAsRpcExceptionAndStdException) {
    const std::function<void()> throwers[] = {
        [] { throw RpcTransportError("t"); },
        [] { throw RpcProtocolError("p"); },
        [] { throw RpcLogicalError("l", 0); },
        [] { throw RpcInternalError("i"); },
    };
    for (const auto& thrower : throwers) {
        EXPECT_THROW(thrower(), RpcException);
        EXPECT_THROW(thrower(), std::exception);
    }
    // Code 0 is still a logical error and nothing else.
    try {
        // Handlers are tried in order, so the protocol handler comes first: it would catch a
        // logical error only if the two kinds were related.
        throw RpcLogicalError("", 0);
    } catch (const RpcProtocolError&) {
        FAIL() << "caught as a protocol error";
    } catch (const RpcLogicalError& e) {
        EXPECT_EQ(0, e.GetCode());
        EXPECT_STREQ("", e.what());
    }
}

TEST(RpcExceptionsTest, CopiedLogicalErrorKeepsTextAndCode) {
    const RpcLogicalError original("refused", -7);
    const RpcLogicalError copy(original);
    EXPECT_STREQ("refused", copy.what());
    EXPECT_EQ(-7, copy.GetCode());
}

TEST(RpcExceptionsTest, ThrowHelpersUseTheStreamTextOnly) {
    try {
        ThrowRpcProtocolError(MessageStream(999) << "size " << 12 << ".");
    } catch (const RpcProtocolError& e) {
        EXPECT_STREQ("size 12.", e.what());
    }
    EXPECT_THROW(ThrowRpcTransportError(MessageStream::Create()), RpcTransportError);
    EXPECT_THROW(ThrowRpcInternalError(MessageStream::Create()), RpcInternalError);
}

TEST(RpcExceptionsTest, CheckTransportErrorAppendsTheErrorMessage) {
    // A default-constructed error_code means success, so nothing is thrown.
    EXPECT_NO_THROW(CheckTransportError("write failed", boost::system::error_code()));
    const boost::system::error_code eof = boost::asio::error::eof;
    try {
        CheckTransportError("read failed", eof);
        FAIL() << "no exception";
    } catch (const RpcTransportError& e) {
        // The context comes first, then a colon and a space, then the message asio gives for eof.
        EXPECT_EQ("read failed: End of file", std::string(e.what()));
    }
}

}  // namespace
