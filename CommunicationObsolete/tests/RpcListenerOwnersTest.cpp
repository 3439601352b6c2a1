/*
 * Tests the check made before talking to a loopback peer. The owners of the socket listening on
 * the peer's address and port are found in one of three ways: from given /proc-style table text,
 * from the whole /proc tables, or from the kernel through netlink socket diagnostics. The
 * connection is refused unless at least one listener is found and each listener belongs to root or
 * to the current user. Parsing is tested on fixed text, while the last test opens real listening
 * sockets and checks that all sources agree and that CheckLoopbackListener decides to match.
 */
#include "CommunicationObsolete/RpcListenerOwners.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"

namespace {

using boost::asio::ip::make_address;
using boost::asio::ip::tcp;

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

// Only rows in listening state count, and the garbage row is passed over. A row on the any-address
// matches every address on its port. An IPv6 row on :: also matches an IPv4 peer, while a row on
// ::1 does not.
TEST(RpcListenerOwnersTest, FindsTheOwnerOfTheListeningRow) {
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

// The rule: some listener found, each of root or of this user.
TEST(RpcListenerOwnersTest, OnlyRootOrThisUserIsTalkedTo) {
    const tcp::endpoint peer(make_address("127.0.0.1"), 5314);
    const struct {
        std::vector<unsigned long> uids;
        std::string error;  // empty: allowed
    } cases[] = {
        {{0}, ""},
        {{1000}, ""},
        {{0, 1000}, ""},
        {{}, "Cannot tell who listens on 127.0.0.1 port 5314: no listening socket found; nothing was sent."},
        {{1000, 33},
         "Refusing to talk to 127.0.0.1 port 5314: the listening socket belongs to user 33, neither root nor this "
         "user; nothing was sent."},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            // Here 1000 is this user's uid. One uid that is neither 0 nor 1000 refuses the whole
            // list, even beside allowed uids, and an empty list is refused too.
            CheckListenerUids(c.uids, 1000, peer);
        } catch (const RpcTransportError& e) {
            error = e.what();
        }
        EXPECT_EQ(c.error, error) << c.uids.size();
    }
}

// A listening socket of our own on the loopback address, made under
// another user's file-system uid when one is given (root only), so that its
// owner differs from ours.
class Listener {
public:
    // With uid < 0 the socket is made under the caller's identity. Otherwise the file-system uid
    // is switched only around socket(), so only the socket's ownership changes and the rest of the
    // test runs as before.
    Listener(const std::string& address, bool v6only = false, long uid = -1) {
        const bool v6 = address.find(':') != std::string::npos;
        if (uid >= 0) setfsuid(static_cast<uid_t>(uid));
        fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (uid >= 0) setfsuid(geteuid());
        const int on = v6only ? 1 : 0;
        // The option is set explicitly either way, so whether :: also takes IPv4 connections does
        // not depend on the system default.
        if (v6) ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_storage storage{};
        socklen_t length;
        if (v6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
            length = sizeof(sockaddr_in6);
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
            in4->sin_family = AF_INET;
            inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
            length = sizeof(sockaddr_in);
        }
        // The storage is zeroed, so the port is 0 and the kernel picks a free one, which
        // getsockname reads back below.
        EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length));
        EXPECT_EQ(0, ::listen(fd_, 1));
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
        port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    // Closing the descriptor ends the listening, which the last part of the test relies on.
    ~Listener() { ::close(fd_); }
    unsigned short Port() const { return port_; }

private:
    int fd_;
    unsigned short port_ = 0;
};

// The kernel's answer for the one port and the whole /proc tables name the
// same owner, for every way a listener can take a loopback connection; a
// port nobody listens on has none.
TEST(RpcListenerOwnersTest, TheKernelAndTheTablesNameTheSameOwner) {
    const bool root = geteuid() == 0;
    // As root the listeners are made under another uid, so the check must refuse them. Otherwise
    // the listeners belong to this user and the check must pass.
    const unsigned long owner = root ? 65534 : geteuid();
    const struct {
        const char* listen;
        bool v6only;
        const char* peer;
    } cases[] = {
        {"127.0.0.1", false, "127.0.0.1"},
        {"0.0.0.0", false, "127.0.0.1"},
        {"0.0.0.0", false, "::ffff:127.0.0.1"},
        {"::", false, "127.0.0.1"},  // open to IPv4 too
        {"::1", true, "::1"},
        {"::", true, "::1"},
    };
    for (const auto& c : cases) {
        Listener listener(c.listen, c.v6only, root ? static_cast<long>(owner) : -1);
        const tcp::endpoint peer(make_address(c.peer), listener.Port());
        std::vector<unsigned long> kernel;
        ASSERT_TRUE(QueryListenerUids(peer, &kernel)) << "netlink socket diagnostics refused";
        EXPECT_EQ(std::vector<unsigned long>{owner}, kernel) << c.listen << " " << c.peer;
        // The IPv4 and IPv6 tables are joined before the comparison, so the listener must show up
        // exactly once across both of them.
        std::vector<unsigned long> tables = ReadListenerUids(false, peer);
        const std::vector<unsigned long> tables6 = ReadListenerUids(true, peer);
        tables.insert(tables.end(), tables6.begin(), tables6.end());
        EXPECT_EQ(std::vector<unsigned long>{owner}, tables) << c.listen << " " << c.peer;
        if (root) {
            EXPECT_THROW(CheckLoopbackListener(peer), RpcTransportError) << c.listen << " " << c.peer;
        } else {
            EXPECT_NO_THROW(CheckLoopbackListener(peer)) << c.listen << " " << c.peer;
        }
    }

    // The listener closes when the block ends, so the port it had is expected to have no listener.
    unsigned short unused;
    {
        Listener gone("127.0.0.1");
        unused = gone.Port();
    }
    const tcp::endpoint nobody(make_address("127.0.0.1"), unused);
    std::vector<unsigned long> kernel;
    // True with an empty list means the kernel answered and found nothing, unlike false, which
    // means the query was refused. An empty list is then refused by the check.
    ASSERT_TRUE(QueryListenerUids(nobody, &kernel));
    EXPECT_TRUE(kernel.empty());
    EXPECT_THROW(CheckLoopbackListener(nobody), RpcTransportError);
}

}  // namespace
