#include "CommunicationObsolete/RpcSocketOptions.h"

#include <gtest/gtest.h>

namespace {

using boost::asio::ip::make_address;

// Rows as the kernel prints them: 127.0.0.1:5314 by uid 1000, 0.0.0.0:22 by
// root, an established (not listening) row on 5314 by uid 0.
const char kTcp[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:14C2 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
    "   1: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
    "   2: 0100007F:14C2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
    "   3: garbage\n";
// [::1]:5314 by uid 33, [::]:8080 by uid 0.
const char kTcp6[] =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:14C2 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000    33        0 4 1\n"
    "   1: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     0        0 5 1\n";

TEST(RpcSocketOptionsTest, FindsTheOwnerOfTheListeningRow) {
    const struct {
        const char* table;
        bool ipv6;
        const char* address;
        unsigned short port;
        std::vector<unsigned long> uids;
    } cases[] = {
        {kTcp, false, "127.0.0.1", 5314, {1000}},
        {kTcp, false, "127.0.0.1", 22, {0}},  // the any-address takes it
        {kTcp, false, "127.0.0.2", 5314, {}},
        {kTcp, false, "127.0.0.1", 5315, {}},
        {kTcp6, true, "::1", 5314, {33}},
        {kTcp6, true, "127.0.0.1", 8080, {0}},  // a dual-stack listener
        {kTcp6, true, "127.0.0.1", 5314, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.uids, FindListenerUids(c.table, c.ipv6, make_address(c.address), c.port))
            << c.address << " " << c.port;
    }
}

TEST(RpcSocketOptionsTest, LoopbackAddresses) {
    for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(IsLoopbackAddress(make_address(address))) << address;
    }
    for (const char* address : {"10.0.0.1", "::", "fe80::1", "::ffff:10.0.0.1"}) {
        EXPECT_FALSE(IsLoopbackAddress(make_address(address))) << address;
    }
}

}  // namespace
