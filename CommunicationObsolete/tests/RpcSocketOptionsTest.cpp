#include "CommunicationObsolete/RpcSocketOptions.h"

#include <gtest/gtest.h>

namespace {

using boost::asio::ip::make_address;

TEST(RpcSocketOptionsTest, LoopbackAddresses) {
    for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(IsLoopbackAddress(make_address(address))) << address;
    }
    for (const char* address : {"10.0.0.1", "::", "fe80::1", "::ffff:10.0.0.1"}) {
        EXPECT_FALSE(IsLoopbackAddress(make_address(address))) << address;
    }
}

}  // namespace
