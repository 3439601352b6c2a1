#include "CommunicationObsolete/RpcClientChannel.h"

#include <sys/wait.h>

#include <future>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcChannelFactory.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcTestSupport.h"

namespace {

using rpctest::RawConnection;
using rpctest::RawListener;

// One Echo call on its own thread, so that the raw peer can answer.
std::future<RpcTest::EchoResponse> CallEcho(RpcClientChannel& channel, const std::string& text) {
    // The lambda holds the channel by reference and the text by copy, so the channel must outlive
    // the future. A null controller means failures leave the stub as exceptions, which the future
    // stores and rethrows from get().
    return std::async(std::launch::async, [&channel, text] {
        RpcTest::TestService_Stub stub(&channel);
        RpcTest::EchoRequest request;
        request.set_text(text);
        RpcTest::EchoResponse response;
        stub.Echo(nullptr, &request, &response, nullptr);
        return response;
    });
}

template <typename T>
bool Ready(std::future<T>& future) {
    // Waiting at most rpctest::kWaitMs turns a call that hangs into a test failure instead of an
    // endless wait.
    return future.wait_for(std::chrono::milliseconds(rpctest::kWaitMs)) == std::future_status::ready;
}

TEST(RpcClientChannelTest, SendsExactBytesAndReusesTheConnection) {
    RawListener listener;
    RpcClientChannel channel("127.0.0.1", listener.PortText(), true);
    EXPECT_FALSE(channel.IsConnected());

    RawConnection peer;
    // Accept runs only in the first pass, and the second pass reads from the same peer. The final
    // Accept, with its short wait finding nothing, shows that no second connection was made.
    for (const char* text : {"first", "second"}) {
        auto call = CallEcho(channel, text);
        if (!peer.IsOpen()) {
            peer = listener.Accept();
            ASSERT_TRUE(peer.IsOpen());
        }
        // Comparing the whole frame byte for byte catches any change in header layout or body
        // encoding.
        const std::string expected = rpctest::RequestFrame("Echo", rpctest::EchoBody(text));
        EXPECT_EQ(expected, peer.Read(expected.size()));
        RpcTest::EchoResponse reply;
        reply.set_text(std::string(text) + "!");
        ASSERT_TRUE(peer.Write(rpctest::SuccessReply("Echo", reply.SerializeAsString())));
        ASSERT_TRUE(Ready(call));
        EXPECT_EQ(std::string(text) + "!", call.get().text());
        EXPECT_EQ(kRpcPlain, channel.GetEncryptionType());
    }
    // The second call went over the first connection.
    EXPECT_FALSE(listener.Accept(100).IsOpen());
}

TEST(RpcClientChannelTest, ScramblesForPeersOtherThan127001) {
    RawListener listener("::1");
    RpcClientChannel channel("::1", listener.PortText(), true);
    auto call = CallEcho(channel, "over ipv6");
    RawConnection peer = listener.Accept();
    ASSERT_TRUE(peer.IsOpen());
    const std::string expected = rpctest::RequestFrame("Echo", rpctest::EchoBody("over ipv6"), true);
    EXPECT_EQ(expected, peer.Read(expected.size()));
    RpcTest::EchoResponse reply;
    reply.set_text("scrambled answer");
    ASSERT_TRUE(peer.Write(rpctest::SuccessReply("Echo", reply.SerializeAsString(), true)));
    ASSERT_TRUE(Ready(call));
    EXPECT_EQ("scrambled answer", call.get().text());
    EXPECT_EQ(kRpcScrambled, channel.GetEncryptionType());
}

TEST(RpcClientChannelTest, PingIsOneWay) {
    RawListener listener;
    RpcClientChannel channel("127.0.0.1", listener.PortText(), false);
    auto call = std::async(std::launch::async, [&] {
        RpcTest::TestService_Stub stub(&channel);
        RpcTest::PingRequest request;
        RpcTest::PingResponse response;
        stub.Ping(nullptr, &request, &response, nullptr);
    });
    RawConnection peer = listener.Accept();
    // A Ping request carries an empty body. The peer never answers, and the call must still finish
    // within kWaitMs.
    const std::string expected = rpctest::RequestFrame("Ping", "");
    EXPECT_EQ(expected, peer.Read(expected.size()));
    // No reply is written, yet the call returns.
    ASSERT_TRUE(Ready(call));
    call.get();
}

// A one-way call reads nothing, so a peer that is gone shows only as a write
// error; that closes the socket and the next call connects anew.
TEST(RpcClientChannelTest, PingToAPeerThatIsGoneFailsOnWrite) {
    RawListener listener;
    RpcClientChannel channel("127.0.0.1", listener.PortText(), false);
    RpcTest::TestService_Stub stub(&channel);
    RpcTest::PingRequest request;
    RpcTest::PingResponse response;
    // The first Ping connects and returns without waiting for the server, so the listener accepts
    // afterwards from its backlog.
    stub.Ping(nullptr, &request, &response, nullptr);
    {
        RawConnection peer = listener.Accept();
        ASSERT_TRUE(peer.IsOpen());
        const std::string expected = rpctest::RequestFrame("Ping", "");
        EXPECT_EQ(expected, peer.Read(expected.size()));
        peer.Abort();  // a reset, not an orderly close
    }
    try {
        // After the reset, this write is expected to fail with a message starting "write failed:
        // ", and the channel then drops its socket.
        stub.Ping(nullptr, &request, &response, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const RpcTransportError& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("write failed: ")) << e.what();
    }
    EXPECT_FALSE(channel.IsConnected());

    // With the old socket gone, this Ping must open a fresh connection, which the listener accepts
    // as a new peer.
    stub.Ping(nullptr, &request, &response, nullptr);
    RawConnection again = listener.Accept();
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(rpctest::RequestFrame("Ping", ""), again.Read(rpctest::RequestFrame("Ping", "").size()));
}

enum class Kind { Logical, Protocol, Transport };

// One scripted reply. Kind selects which catch branch is expected, text is the exact exception
// message, and staysConnected is IsConnected() after the error.
struct ReplyCase {
    const char* name;
    std::string reply;  // bytes the peer sends, after which it closes when `hangUp`
    bool hangUp;
    Kind kind;
    std::string text;
    bool staysConnected;
};

// Builds a failed reply header with no body. SerializePartialAsString writes the header even if
// required fields are unset.
std::string FailedReply(const std::string& text, Rpc::ResponseHeader::ExceptionType type, int code) {
    Rpc::ResponseHeader header;
    header.mutable_header()->set_methodname("Echo");
    header.mutable_header()->set_messagesize(0);
    header.set_succeeded(false);
    header.set_errorcode(code);
    header.set_errortext(text);
    header.set_exceptiontype(type);
    return rpctest::Frame(header.SerializePartialAsString(), "");
}

// A successful reply header announcing `size` bytes of body, without them.
std::string Announcing(int size) {
    Rpc::ResponseHeader header;
    header.mutable_header()->set_methodname("Echo");
    header.mutable_header()->set_messagesize(size);
    header.set_succeeded(true);
    return rpctest::Frame(header.SerializePartialAsString(), "");
}

TEST(RpcClientChannelTest, RepliesMapToErrorsAndDecideTheConnection) {
    // Replies that are fully consumed keep the connection, namely logical errors, protocol errors
    // and an undecodable body. A transport-type error, header-size bytes that are not digits, end
    // of file and an over-limit size all drop it. In the oversize case the header announces
    // 104857600 bytes and the message reports the limit; the body is never sent.
    const ReplyCase cases[] = {
        {"logical", FailedReply("refused", Rpc::ResponseHeader::RpcLogicalError, 401), false, Kind::Logical,
         "refused", true},
        {"protocol", FailedReply("bad", Rpc::ResponseHeader::RpcProtocolError, 0), false, Kind::Protocol, "bad",
         true},
        {"transport", FailedReply("gone", Rpc::ResponseHeader::RpcTransportError, 0), false, Kind::Transport,
         "gone", false},
        {"garbage body", rpctest::SuccessReply("Echo", "\xff\xff"), false, Kind::Protocol,
         "Failed to deserialize message 'RpcTest.EchoResponse'.", true},
        {"bad digits", "0a1", false, Kind::Protocol, "Header size contains non-ASCII symbols.", false},
        {"closed mid-body", rpctest::SuccessReply("Echo", rpctest::EchoBody("long enough")).substr(0, 25), true,
         Kind::Transport, "read failed: End of file", false},
        {"closed at once", "", true, Kind::Transport, "read failed: End of file", false},
        {"body above the limit", Announcing(100 * 1024 * 1024), false, Kind::Protocol,
         "Size (104857600) of message 'RpcTest.EchoResponse' is above the limit (67108864).", false},
    };
    for (const auto& c : cases) {
        RawListener listener;
        RpcClientChannel channel("127.0.0.1", listener.PortText(), false);
        auto call = CallEcho(channel, "x");
        RawConnection peer = listener.Accept();
        // The request is drained first so that the reply is written only after the client has sent
        // everything.
        peer.Read(rpctest::RequestFrame("Echo", rpctest::EchoBody("x")).size());
        peer.Write(c.reply);
        // Closing after the write makes the client meet end of file, either partway through the
        // frame or before any byte.
        if (c.hangUp) peer.Close();
        ASSERT_TRUE(Ready(call)) << c.name;
        try {
            call.get();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const RpcLogicalError& e) {
            EXPECT_EQ(Kind::Logical, c.kind) << c.name;
            EXPECT_EQ(c.text, e.what()) << c.name;
            EXPECT_EQ(401, e.GetCode()) << c.name;
        } catch (const RpcProtocolError& e) {
            EXPECT_EQ(Kind::Protocol, c.kind) << c.name;
            EXPECT_EQ(c.text, e.what()) << c.name;
        } catch (const RpcTransportError& e) {
            EXPECT_EQ(Kind::Transport, c.kind) << c.name;
            EXPECT_EQ(c.text, e.what()) << c.name;
        }
        EXPECT_EQ(c.staysConnected, channel.IsConnected()) << c.name;
        // A dropped connection must be replaced on the next call. The second peer is closed at
        // once, so only the reconnect is checked, and the call then ends in a transport error.
        if (!c.staysConnected) {
            // The peer sees the close, and the next call connects anew.
            if (peer.IsOpen()) {
                EXPECT_TRUE(peer.WaitClosed()) << c.name;
            }
            auto next = CallEcho(channel, "again");
            RawConnection second = listener.Accept();
            EXPECT_TRUE(second.IsOpen()) << c.name;
            second.Close();
            ASSERT_TRUE(Ready(next));
            EXPECT_THROW(next.get(), RpcTransportError);
        }
    }
}

// With a reply time-out, a service that never answers, stops half-way or
// does not even read holds a call no longer than that: the channel closes
// its connection and raises a transport error, and the next call connects
// anew. The time-out is the channel's own, or one set later on a channel
// made without one.
TEST(RpcClientChannelTest, ReplyTimeOutEndsACallWithoutAReply) {
    // In the cases without accept, the connection waits in the listener's backlog and nothing is
    // ever read. The 32 MiB blob makes the request write itself stall on full socket buffers, so
    // the time-out must also cover sending.
    const struct {
        const char* name;
        bool accept;              // else the listener never takes the connection
        std::string reply;        // what the peer sends back
        std::size_t requestBlob;  // large enough to fill the socket buffers
        bool setLater;            // SetReplyTimeout on a channel made without one
    } cases[] = {
        {"silent listener", false, "", 0, false},
        {"half a reply", true, rpctest::SuccessReply("Echo", rpctest::EchoBody("cut short")).substr(0, 12), 0, false},
        {"request never read", false, "", 32 * 1024 * 1024, false},
        {"silent listener, time-out set later", false, "", 0, true},
        {"half a reply, time-out set later", true,
         rpctest::SuccessReply("Echo", rpctest::EchoBody("cut short")).substr(0, 12), 0, true},
    };
    const std::chrono::milliseconds timeout(300);
    for (const auto& c : cases) {
        RawListener listener;
        RpcChannelOptions options;
        // Cases with setLater build the channel with a zero time-out and apply the real one
        // afterwards through SetReplyTimeout.
        options.replyTimeout = c.setLater ? std::chrono::milliseconds(0) : timeout;
        auto channel = RpcChannelFactory().CreateChannel("127.0.0.1", listener.PortText(), false, options);
        if (c.setLater) channel->SetReplyTimeout(timeout);
        const auto start = std::chrono::steady_clock::now();
        auto call = std::async(std::launch::async, [&channel, &c] {
            RpcTest::TestService_Stub stub(channel.get());
            RpcTest::EchoRequest request;
            request.set_text("anyone there");
            if (c.requestBlob != 0) request.set_blob(std::string(c.requestBlob, 'b'));
            RpcTest::EchoResponse response;
            stub.Echo(nullptr, &request, &response, nullptr);
        });
        RawConnection peer;
        if (c.accept) {
            peer = listener.Accept();
            ASSERT_TRUE(peer.IsOpen()) << c.name;
            peer.Read(rpctest::RequestFrame("Echo", rpctest::EchoBody("anyone there")).size());
            peer.Write(c.reply);
        }
        ASSERT_TRUE(Ready(call)) << c.name;
        try {
            call.get();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const RpcTransportError& e) {
            // The message names the method and the time-out in milliseconds.
            EXPECT_STREQ("No complete reply to 'Echo' within 300 ms.", e.what()) << c.name;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        // The call must last at least the time-out, and the three-second margin bounds how far
        // past it the call may end.
        EXPECT_GE(took, timeout) << c.name;
        EXPECT_LT(took, timeout + std::chrono::seconds(3)) << c.name;
        EXPECT_FALSE(channel->IsConnected()) << c.name;
        // In cases without accept, the backlogged connection is taken now, so WaitClosed can
        // confirm that the channel closed its end.
        if (!peer.IsOpen()) peer = listener.Accept();
        EXPECT_TRUE(peer.WaitClosed()) << c.name;

        // The next call connects anew and gets its reply.
        auto next = CallEcho(*channel, "again");
        RawConnection second = listener.Accept();
        ASSERT_TRUE(second.IsOpen()) << c.name;
        const std::string expected = rpctest::RequestFrame("Echo", rpctest::EchoBody("again"));
        EXPECT_EQ(expected, second.Read(expected.size())) << c.name;
        RpcTest::EchoResponse reply;
        reply.set_text("here");
        ASSERT_TRUE(second.Write(rpctest::SuccessReply("Echo", reply.SerializeAsString())));
        ASSERT_TRUE(Ready(next)) << c.name;
        EXPECT_EQ("here", next.get().text()) << c.name;
    }
}

TEST(RpcClientChannelTest, ConnectFailures) {
    {
        // A service name that cannot be resolved fails before any socket is used, with a message
        // starting "Cannot resolve server address: ".
        RpcClientChannel channel("127.0.0.1", "no-such-service-name", false);
        try {
            channel.Connect();
            FAIL() << "no exception";
        } catch (const RpcTransportError& e) {
            EXPECT_EQ(0u, std::string(e.what()).find("Cannot resolve server address: ")) << e.what();
        }
    }
    std::string port;
    {
        // The port comes from a listener destroyed at the end of this block, so nothing listens on
        // it when Connect runs.
        RawListener gone;
        port = gone.PortText();
    }
    RpcClientChannel channel("127.0.0.1", port, false);
    try {
        channel.Connect();
        FAIL() << "no exception";
    } catch (const RpcTransportError& e) {
        EXPECT_STREQ("Cannot connect to 127.0.0.1", e.what());
    }
    EXPECT_FALSE(channel.IsConnected());
}

// A listener of another user must never see a byte of ours.
TEST(RpcClientChannelTest, RefusesLoopbackListenerOfAnotherUser) {
    // Only root can switch the forked child to a different user id.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    int portPipe[2], countPipe[2];
    ASSERT_EQ(0, pipe(portPipe));
    ASSERT_EQ(0, pipe(countPipe));
    // The child switches to user and group 65534 and listens on a loopback port chosen by the
    // system. It sends the port through portPipe, then counts the bytes it receives within kWaitMs
    // and sends the count through countPipe. Exit codes 2 to 5 mark which setup step failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0) _exit(3);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        const unsigned short port = ntohs(address.sin_port);
        if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(4);
        pollfd p{fd, POLLIN, 0};
        // -1 means no connection arrived within kWaitMs; 0 means a connection was accepted but
        // carried no bytes.
        long received = -1;
        if (poll(&p, 1, rpctest::kWaitMs) == 1) {
            const int peer = accept(fd, nullptr, nullptr);
            received = 0;
            char buffer[256];
            pollfd q{peer, POLLIN, 0};
            while (poll(&q, 1, rpctest::kWaitMs) == 1) {
                const ssize_t n = read(peer, buffer, sizeof buffer);
                if (n <= 0) break;
                received += n;
            }
        }
        if (write(countPipe[1], &received, sizeof received) != sizeof received) _exit(5);
        _exit(0);
    }
    unsigned short port = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof port), read(portPipe[0], &port, sizeof port));

    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    try {
        channel.Connect();
        ADD_FAILURE() << "connected to a stranger";
    } catch (const RpcTransportError& e) {
        // The refusal must name the user id that owns the listening socket.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("belongs to user 65534")) << e.what();
    }
    EXPECT_FALSE(channel.IsConnected());

    // -2 differs from both values the child can send, so a missing write cannot pass as a valid
    // count.
    long received = -2;
    ASSERT_EQ(static_cast<ssize_t>(sizeof received), read(countPipe[0], &received, sizeof received));
    // Zero means the channel reached the listener but sent not a single byte before giving up.
    EXPECT_EQ(0, received);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (int fd : {portPipe[0], portPipe[1], countPipe[0], countPipe[1]}) close(fd);
}

}  // namespace
