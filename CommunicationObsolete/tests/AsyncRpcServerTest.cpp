/*
 * Tests AsyncRpcServer end to end: each fixture test starts a server on a system-chosen port, runs
 * it on a second thread, and drives it with the project's own client channel or with raw bytes, so
 * that exact reply frames can be compared. A recording factory keeps every service and reverse
 * channel it hands out, in accept order. A recording handler collects connect, disconnect and
 * error events, which the tests wait for. Free-standing tests call ServeRpcRequest,
 * CheckServiceConnection, RpcChannelFactory and the port parsing directly, without a running
 * server.
 */
#include "CommunicationObsolete/AsyncRpcServer.h"

#include <sys/resource.h>

#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcChannelFactory.h"
#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcServerSession.h"
#include "RpcTestSupport.h"
#include "foundation/Logger.h"
#include "testsupport/RecordingLogger.h"

namespace {

using rpctest::RawConnection;

// Has Echo but no "Ping" method, so the liveness check cannot ask it anything.
class NoPingService : public RpcTest::NoPingService {
public:
    void Echo(google::protobuf::RpcController*, const RpcTest::EchoRequest* request, RpcTest::EchoResponse* response,
              google::protobuf::Closure*) override {
        response->set_text(request->text());
    }
};

// The serialized body of a successful Echo reply, which the tests pass to rpctest::SuccessReply.
std::string EchoReply(const std::string& text) {
    RpcTest::EchoResponse response;
    response.set_text(text);
    return response.SerializeAsString();
}

// Builds the exact frame ServeRpcRequest sends on failure: a header with message size 0 and no
// body. SerializePartialAsString is used so that serializing does not depend on which fields are
// set.
std::string FailedReply(const std::string& method, int code, const std::string& text,
                        Rpc::ResponseHeader::ExceptionType type, bool scrambled = false) {
    Rpc::ResponseHeader header;
    header.mutable_header()->set_methodname(method);
    header.mutable_header()->set_messagesize(0);
    header.set_succeeded(false);
    header.set_errorcode(code);
    header.set_errortext(text);
    header.set_exceptiontype(type);
    return rpctest::Frame(header.SerializePartialAsString(), "", scrambled);
}

class AsyncRpcServerTest : public ::testing::Test {
protected:
    // With no address, the server is built by the constructor that takes none. Port "0" lets the
    // system pick the port, which GetPort then reports. Run blocks, so it goes to its own thread,
    // and `done` becomes ready when Run returns.
    void Start(std::function<std::shared_ptr<google::protobuf::Service>()> make = nullptr,
               bool checkDeadConnections = false, const std::string& address = "",
               const RpcServerOptions& options = RpcServerOptions()) {
        if (!make) make = [] { return std::make_shared<rpctest::TestService>(); };
        handler = std::make_shared<rpctest::RecordingHandler>();
        factory = std::make_shared<rpctest::RecordingFactory>(make);
        server = address.empty() ? std::make_shared<AsyncRpcServer>(factory, "0", checkDeadConnections, true, handler,
                                                                    options)
                                 : std::make_shared<AsyncRpcServer>(factory, address, "0", checkDeadConnections, true,
                                                                    handler, options);
        port = server->GetPort();
        done = std::async(std::launch::async, [this] { server->Run(); });
    }

    // Stop must make Run return; a five-second wait turns a hang into a test failure instead of a
    // stuck test run.
    void TearDown() override {
        if (!server) return;
        server->Stop();
        ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(5))) << "Run did not return";
    }

    // The factory's list is filled from the server's thread, so it is read under the factory's
    // mutex. `at` throws when fewer services were made than `index` assumes.
    std::shared_ptr<rpctest::TestService> ServiceAt(std::size_t index) {
        std::lock_guard<std::mutex> guard(factory->mutex);
        return std::dynamic_pointer_cast<rpctest::TestService>(factory->created.at(index));
    }

    // Our own client: an Echo call through a fresh channel.
    std::string Echo(RpcClientChannel& channel, const std::string& text, const std::string& blob = "") {
        // The blob is checked on every call so that large bodies are verified in both directions,
        // not only the text.
        RpcTest::TestService_Stub stub(&channel);
        RpcTest::EchoRequest request;
        request.set_text(text);
        if (!blob.empty()) request.set_blob(blob);
        RpcTest::EchoResponse response;
        stub.Echo(nullptr, &request, &response, nullptr);
        EXPECT_EQ(blob, response.blob());
        return response.text();
    }

    std::shared_ptr<rpctest::RecordingHandler> handler;
    std::shared_ptr<rpctest::RecordingFactory> factory;
    std::shared_ptr<AsyncRpcServer> server;
    unsigned short port = 0;
    std::future<void> done;
};

TEST_F(AsyncRpcServerTest, OurClientAndServerTalkPlainAndScrambled) {
    // "::" makes the server reachable from both the IPv4 and the IPv6 loopback hosts below.
    Start(nullptr, false, "::");
    // 100000 bytes, enough to span several reads on each side.
    const std::string blob(100000, '\x5a');
    for (const char* host : {"127.0.0.1", "::1"}) {
        RpcClientChannel channel(host, std::to_string(port), true);
        EXPECT_EQ(std::string("hello ") + host, Echo(channel, std::string("hello ") + host, blob));
        // The test expects a scrambled connection from the IPv6 loopback and a plain one from the
        // IPv4 loopback.
        EXPECT_EQ(std::string(host) == "::1" ? kRpcScrambled : kRpcPlain, channel.GetEncryptionType());

        RpcTest::TestService_Stub stub(&channel);
        RpcTest::EchoRequest request;
        RpcTest::EchoResponse response;
        // Code 1 is a service error carrying its own code (42), code 2 is a plain exception (code
        // 0), and code 3 is a failure set through the controller, which reaches the client as
        // "Protobuf error '…'.".
        const struct {
            int code;
            std::string text;
            int errorCode;
        } failures[] = {
            {1, "service says no", 42},
            {2, "plain exception", 0},
            {3, "by controller", 0},
        };
        for (const auto& f : failures) {
            request.set_text(f.text);
            request.set_code(f.code);
            try {
                stub.Fail(nullptr, &request, &response, nullptr);
                ADD_FAILURE() << "no exception";
            } catch (const RpcLogicalError& e) {
                EXPECT_EQ(f.errorCode, e.GetCode());
                EXPECT_EQ(f.code == 3 ? "Protobuf error '" + f.text + "'." : f.text, e.what());
            }
        }
        // Errors keep the connection usable.
        EXPECT_EQ("still here", Echo(channel, "still here"));
    }
}

TEST_F(AsyncRpcServerTest, RawRequestsGetExactReplies) {
    // Both hosts are needed so that the raw frames can be checked once plain and once scrambled.
    Start(nullptr, false, "::");
    for (bool scrambled : {false, true}) {
        RawConnection peer = rpctest::RawConnect(scrambled ? "::1" : "127.0.0.1", port);
        ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("raw"), scrambled)));
        std::string expected = rpctest::SuccessReply("Echo", EchoReply("raw"), scrambled);
        EXPECT_EQ(expected, peer.Read(expected.size()));

        // Unknown method: a protocol error, no body, the connection goes on.
        ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Nope", rpctest::EchoBody("ignored"), scrambled)));
        expected = FailedReply("Nope", 0, "Unknown method 'Nope'.", Rpc::ResponseHeader::RpcProtocolError, scrambled);
        EXPECT_EQ(expected, peer.Read(expected.size()));

        // An empty body is served with default values.
        ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", "", scrambled)));
        expected = rpctest::SuccessReply("Echo", EchoReply(""), scrambled);
        EXPECT_EQ(expected, peer.Read(expected.size()));

        // A body that does not parse.
        ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", "\xff\xff", scrambled)));
        // Two bytes that do not parse as EchoRequest. Parsing throws inside ServeRpcRequest, which
        // sends a logical error and keeps the connection open.
        expected = FailedReply("Echo", 0, "Failed to deserialize message 'RpcTest.EchoRequest'.",
                               Rpc::ResponseHeader::RpcLogicalError, scrambled);
        EXPECT_EQ(expected, peer.Read(expected.size()));
    }
}

TEST_F(AsyncRpcServerTest, PingNeverGetsAReply) {
    // A Ping produces no reply bytes at all, so the test can only check for silence (200 ms) and
    // count the service's ping calls.
    Start();
    RawConnection peer = rpctest::RawConnect("127.0.0.1", port);
    ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Ping", "")));
    EXPECT_TRUE(peer.Silent(200));
    ASSERT_TRUE(handler->WaitFor(handler->connected, 1));
    EXPECT_EQ(1, ServiceAt(0)->pings);

    // Not even when it fails: the client would take the reply for the next one.
    ServiceAt(0)->failPing = true;
    ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Ping", "")));
    EXPECT_TRUE(peer.Silent(200));
    EXPECT_EQ(2, ServiceAt(0)->pings);

    ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("after ping"))));
    std::string expected = rpctest::SuccessReply("Echo", EchoReply("after ping"));
    EXPECT_EQ(expected, peer.Read(expected.size()));

    // Requests that arrive together are served one after the other.
    ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("one")) + rpctest::RequestFrame("Ping", "") +
                           rpctest::RequestFrame("Echo", rpctest::EchoBody("two"))));
    expected = rpctest::SuccessReply("Echo", EchoReply("one")) + rpctest::SuccessReply("Echo", EchoReply("two"));
    EXPECT_EQ(expected, peer.Read(expected.size()));
    EXPECT_EQ(3, ServiceAt(0)->pings);
}

TEST_F(AsyncRpcServerTest, LongErrorTextsAreCutToFitTheHeader) {
    Start();
    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    RpcTest::TestService_Stub stub(&channel);
    RpcTest::EchoRequest request;
    RpcTest::EchoResponse response;

    // 1000 bytes of service error text are cut to the 899-byte limit for a service's own error,
    // and that text alone keeps the header within three digits.
    request.set_code(1);  // the service's own error: its first 899 bytes
    request.set_text(std::string(1000, 'a'));
    try {
        stub.Fail(nullptr, &request, &response, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const RpcLogicalError& e) {
        EXPECT_EQ(std::string(899, 'a'), e.what());
    }

    std::string accents;
    // 2000 bytes made of two-byte units. With code 1 the 899-byte cut falls inside a unit and so
    // stops at 898. With code 2 the text has no fixed limit and is cut only as far as the header
    // size needs. In both cases an even length shows the text ends between units.
    for (int i = 0; i < 1000; ++i) accents += "\xC3\xA9";
    for (int code : {1, 2}) {
        request.set_code(code);
        request.set_text(accents);
        try {
            stub.Fail(nullptr, &request, &response, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const RpcLogicalError& e) {
            const std::string text = e.what();
            // The exact length depends on how big the rest of the header is, so the test only
            // checks that most of the text survives.
            EXPECT_GT(text.size(), 800u);
            EXPECT_EQ(0u, text.size() % 2) << "cut inside a character";
            EXPECT_EQ(0u, accents.find(text));
        }
    }
    // Cutting error texts must leave the connection in step, so a normal call still works
    // afterwards.
    EXPECT_EQ("usable", Echo(channel, "usable"));
}

// Calls ServeRpcRequest directly, with no server. A 990-byte name makes "Unknown method '…'."
// about 1008 bytes, and the name is echoed in the header too. FitReplyHeader first cuts the name
// to 255 bytes, then cuts the error text until the header fits.
TEST(ServeRpcRequestTest, ReplyHeaderFitsEvenForAHugeUnknownMethodName) {
    rpctest::TestService service;
    Rpc::RequestHeader header;
    header.mutable_header()->set_methodname(std::string(990, 'n'));
    header.mutable_header()->set_messagesize(0);
    RpcOutgoingFrame frame;
    ASSERT_TRUE(ServeRpcRequest(service, header, RpcReceiveBuffer(), kRpcPlain, &frame));
    const std::string reply = frame.ToString();
    // The frame is three size digits followed by the header. A failed reply has no body, so the
    // reply is exactly 3 + size bytes.
    const int size = DecodeHeaderSize(reply.data());
    ASSERT_EQ(reply.size(), 3u + size);
    Rpc::ResponseHeader parsed;
    ASSERT_TRUE(parsed.ParseFromArray(reply.data() + 3, size));
    EXPECT_EQ(Rpc::ResponseHeader::RpcProtocolError, parsed.exceptiontype());
    // The text still starts as it did, which shows it was cut at its end.
    EXPECT_EQ(0u, parsed.errortext().find("Unknown method 'nnn"));
}

TEST_F(AsyncRpcServerTest, BadInputClosesOnlyThatConnection) {
    Start();
    // Header fields are set with no body bytes, to reach the size checks the server makes on the
    // header.
    Rpc::RequestHeader negative;
    negative.mutable_header()->set_methodname("Echo");
    negative.mutable_header()->set_messagesize(-1);
    Rpc::RequestHeader huge;
    huge.mutable_header()->set_methodname("Echo");
    huge.mutable_header()->set_messagesize(2147483647);
    Rpc::RequestHeader large;  // within the limit
    large.mutable_header()->set_methodname("Echo");
    large.mutable_header()->set_messagesize(60 * 1024 * 1024);
    // For each case: the bytes sent, whether the client hangs up itself (true) or waits for the
    // server to close (false), and the reason the handler must get. "010" announces a 10-byte
    // header, but only two bytes follow. The 60 MiB body is within the 64 MiB default limit
    // (67108864 bytes), so only the hang-up ends that connection. The 2147483647-byte body is
    // refused at its header.
    const struct {
        const char* name;
        std::string bytes;
        bool hangUp;
        std::string reason;
    } cases[] = {
        {"letters", "0a1", false, "Header size contains non-ASCII symbols."},
        {"zero digits", "000", false, "Header size cannot be zero."},
        {"garbage header", "003\xff\xff\xff", false, "Failed to deserialize message 'Rpc.RequestHeader'."},
        {"negative size", rpctest::Frame(negative.SerializePartialAsString(), ""), false,
         "Invalid message size (-1)."},
        {"junk", std::string(10 * 1024 * 1024, 'x'), false, "Header size contains non-ASCII symbols."},
        {"body above the limit", rpctest::Frame(huge.SerializePartialAsString(), std::string(10 * 1024 * 1024, 'j')),
         false, "Message size (2147483647) is above the limit (67108864)."},
        {"large body then hang-up", rpctest::Frame(large.SerializePartialAsString(), std::string(10 * 1024 * 1024, 'j')),
         true, "End of file"},
        {"truncated header", "010\x0a\x08", true, "End of file"},
    };
    std::size_t closed = 0;
    for (const auto& c : cases) {
        RawConnection peer = rpctest::RawConnect("127.0.0.1", port);
        // The result of Write is ignored, because the server may close the connection while the
        // bytes are still being sent.
        peer.Write(c.bytes);  // the server may close before all of it is taken
        if (c.hangUp) {
            peer.Close();
        } else {
            EXPECT_TRUE(peer.WaitClosed()) << c.name;
        }
        ASSERT_TRUE(handler->WaitFor(handler->disconnected, ++closed)) << c.name;
        // The handler records each disconnection as "peer|reason".
        EXPECT_EQ("127.0.0.1|" + c.reason, handler->Snapshot(handler->disconnected).back()) << c.name;
    }
    // Every closed connection gave its service back (right after reporting).
    for (int i = 0; i < 500 && factory->released < static_cast<int>(closed); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(static_cast<int>(closed), factory->released.load());

    // A body longer than announced: the request is served, the rest is read
    // as the next request and closes the connection.
    RawConnection peer = rpctest::RawConnect("127.0.0.1", port);
    // The five extra bytes are read as the start of a next frame. They are not size digits, so the
    // server closes the connection after the first reply has gone out.
    peer.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("first")) + "extra");
    const std::string expected = rpctest::SuccessReply("Echo", EchoReply("first"));
    EXPECT_EQ(expected, peer.Read(expected.size()));
    EXPECT_TRUE(peer.WaitClosed());

    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    // A fresh client shows that the server kept accepting after all those closes.
    EXPECT_EQ("server goes on", Echo(channel, "server goes on"));
}

// The server's limit refuses a request at its header and closes only that
// connection; the client's own limit does the same to a reply, and the
// channel's next call connects anew.
TEST_F(AsyncRpcServerTest, BodiesAboveTheLimitsCloseTheirConnectionOnly) {
    RpcServerOptions limits;
    // The server limit is set to 2000 bytes. The 1900-byte blob plus the text stays below it, and
    // a 2001-byte text does not.
    limits.maxBodySize = 2000;
    Start(nullptr, false, "", limits);
    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    const std::string fits(1900, 'b');
    EXPECT_EQ("within", Echo(channel, "within", fits));

    RawConnection peer = rpctest::RawConnect("127.0.0.1", port);
    // The Echo body is somewhat longer than 2001 bytes, so the expected reason is built from its
    // real size.
    const std::string body = rpctest::EchoBody(std::string(2001, 'x'));
    ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", body)));
    EXPECT_TRUE(peer.WaitClosed());
    ASSERT_TRUE(handler->WaitFor(handler->disconnected, 1));
    EXPECT_EQ("127.0.0.1|Message size (" + std::to_string(body.size()) + ") is above the limit (2000).",
              handler->Snapshot(handler->disconnected).back());
    EXPECT_EQ("still served", Echo(channel, "still served", fits));

    RpcChannelOptions small;
    // The client limit (1000) is below the server's. The request is sent and served, and the reply
    // body of about 1900 bytes is refused on the client side.
    small.maxBodySize = 1000;
    RpcClientChannel limited("127.0.0.1", std::to_string(port), false, small);
    RpcTest::TestService_Stub stub(&limited);
    RpcTest::EchoRequest request;
    request.set_text("too much");
    request.set_blob(fits);
    RpcTest::EchoResponse response;
    try {
        stub.Echo(nullptr, &request, &response, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const RpcProtocolError& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Size (")) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find(" of message 'RpcTest.EchoResponse' is above the limit (1000)."))
            << e.what();
    }
    // The refused reply leaves the channel disconnected. The next call connects again and, with a
    // small reply, succeeds.
    EXPECT_FALSE(limited.IsConnected());
    EXPECT_EQ("small again", Echo(limited, "small again"));
}

// Stop closes the listening socket first: nobody connects to a server that
// no longer serves.
TEST_F(AsyncRpcServerTest, StopRefusesNewConnections) {
    Start();
    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    EXPECT_EQ("before", Echo(channel, "before"));
    server->Stop();
    // Run returning shows that Stop ends the server thread.
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(5)));
    RpcClientChannel late("127.0.0.1", std::to_string(port), false);
    try {
        late.Connect();
        ADD_FAILURE() << "connected after Stop";
    } catch (const RpcTransportError& e) {
        EXPECT_STREQ("Cannot connect to 127.0.0.1", e.what());
    }
    // Stopping must not report an accept failure to the handler.
    EXPECT_TRUE(handler->Snapshot(handler->errors).empty());
}

TEST_F(AsyncRpcServerTest, ServesSeveralClientsAtOnce) {
    Start();
    std::vector<std::future<int>> clients;
    // Eight channels on their own threads make 25 calls each, with blobs growing by 300 bytes up
    // to 7200, so the server interleaves reads and writes of different sizes.
    for (int c = 0; c < 8; ++c) {
        clients.push_back(std::async(std::launch::async, [this, c] {
            RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
            int good = 0;
            for (int i = 0; i < 25; ++i) {
                const std::string text = std::to_string(c) + ":" + std::to_string(i);
                if (Echo(channel, text, std::string(static_cast<std::size_t>(i) * 300, 'b')) == text) ++good;
            }
            return good;
        }));
    }
    for (auto& client : clients) {
        ASSERT_EQ(std::future_status::ready, client.wait_for(std::chrono::seconds(20)));
        EXPECT_EQ(25, client.get());
    }
    EXPECT_TRUE(handler->WaitFor(handler->connected, 8));
}

TEST_F(AsyncRpcServerTest, DeadConnectionCheck) {
    // true turns on the dead-connection check, which CheckDeadConnectionsNow runs at once.
    Start(nullptr, true);
    RawConnection first = rpctest::RawConnect("127.0.0.1", port);
    RawConnection second = rpctest::RawConnect("127.0.0.1", port);
    RawConnection third = rpctest::RawConnect("127.0.0.1", port);
    ASSERT_TRUE(handler->WaitFor(handler->connected, 3));
    ASSERT_EQ(3u, server->GetConnectionCount());

    // The services are made in accept order.
    ServiceAt(0)->failPing = true;
    server->CloseServiceConnection(ServiceAt(1));
    server->CheckDeadConnectionsNow();
    ASSERT_TRUE(handler->WaitFor(handler->disconnected, 2));
    auto reasons = handler->Snapshot(handler->disconnected);
    // The two reasons may arrive in either order, so they are sorted before comparing.
    std::sort(reasons.begin(), reasons.end());
    EXPECT_EQ((std::vector<std::string>{"127.0.0.1|Bad file descriptor",
                                        "127.0.0.1|Failed to check service connection."}),
              reasons);
    EXPECT_TRUE(first.WaitClosed());
    EXPECT_TRUE(second.WaitClosed());

    // The live one is still served (after the whole check has run).
    ASSERT_TRUE(third.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("alive"))));
    const std::string expected = rpctest::SuccessReply("Echo", EchoReply("alive"));
    EXPECT_EQ(expected, third.Read(expected.size()));
    // Only the third service is pinged successfully, once, by the check.
    EXPECT_EQ(1, ServiceAt(2)->pings);
    EXPECT_EQ(1u, server->GetConnectionCount());
}

using testsupport::RecordingLogger;

TEST(CheckServiceConnectionTest, PingDecidesAndASlowPingIsLogged) {
    // With a clock that moves 2 s during the call, before is 1000 and after is 1002. 1002 − 1000 =
    // 2 > 1, so one Debug line is logged. Moving exactly 1 s is not more than a second, so nothing
    // is logged.
    const std::string slow =
        std::to_string(LogLevelDebug) + " CheckConnection() took longer than expected (2s).";
    const struct {
        const char* name;
        bool failPing;
        std::time_t advance;  // seconds the clock moves during the call
        bool alive;
        std::vector<std::string> lines;
    } cases[] = {
        {"quick", false, 0, true, {}},
        {"exactly one second", false, 1, true, {}},
        {"two seconds", false, 2, true, {slow}},
        {"ping raises", true, 0, false, {}},
    };
    for (const auto& c : cases) {
        rpctest::TestService service;
        service.failPing = c.failPing;
        std::time_t clock = 1000;
        // The first reading is the start, the second the end of the call.
        auto now = [&clock, &c] {
            const std::time_t value = clock;
            clock += c.advance;
            return value;
        };
        RecordingLogger logger;
        EXPECT_EQ(c.alive, CheckServiceConnection(&service, now, logger)) << c.name;
        // The ping is called once in every case, including the one where it raises.
        EXPECT_EQ(1, service.pings.load()) << c.name;
        EXPECT_EQ(c.lines, logger.Lines()) << c.name;
    }
    RecordingLogger logger;
    // Without a service the result is false, with no ping and no clock reading needed.
    EXPECT_FALSE(CheckServiceConnection(nullptr, [] { return std::time_t(0); }, logger));
}

// A service calls its peer back through the connection's reverse channel,
// from a thread other than the server's: the server's pending read is
// cancelled first, so the reply reaches the caller.
TEST_F(AsyncRpcServerTest, ReverseChannelCallsThePeerBack) {
    // The reverse channel of each accepted connection is kept by the factory, in connection order.
    Start(nullptr, false, "::");
    std::size_t connections = 0;
    for (bool scrambled : {false, true}) {
        RawConnection peer = rpctest::RawConnect(scrambled ? "::1" : "127.0.0.1", port);
        ASSERT_TRUE(handler->WaitFor(handler->connected, ++connections));
        std::shared_ptr<RpcClientChannel> channel;
        {
            std::lock_guard<std::mutex> guard(factory->mutex);
            channel = factory->channels.at(connections - 1);
        }
        ASSERT_NE(nullptr, channel);
        EXPECT_EQ(scrambled ? kRpcScrambled : kRpcPlain, channel->GetEncryptionType());

        // The call blocks until the peer answers, so it runs on its own thread while this thread
        // plays the peer.
        auto call = std::async(std::launch::async, [channel] {
            RpcTest::TestService_Stub stub(channel.get());
            RpcTest::EchoRequest request;
            request.set_text("are you there");
            RpcTest::EchoResponse response;
            stub.Echo(nullptr, &request, &response, nullptr);
            return response.text();
        });
        const std::string expected = rpctest::RequestFrame("Echo", rpctest::EchoBody("are you there"), scrambled);
        // The server's side sends a normal request frame, scrambled like the connection itself.
        EXPECT_EQ(expected, peer.Read(expected.size()));
        ASSERT_TRUE(peer.Write(rpctest::SuccessReply("Echo", EchoReply("here"), scrambled)));
        ASSERT_EQ(std::future_status::ready, call.wait_for(std::chrono::milliseconds(rpctest::kWaitMs)));
        EXPECT_EQ("here", call.get());

        // From now on the connection carries only the service's calls.
        ASSERT_TRUE(peer.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("not served"), scrambled)));
        EXPECT_TRUE(peer.Silent(200));
    }
}

// Running out of descriptors fails every accept at once while the
// connection waits in the backlog: the server pauses between attempts
// instead of spinning, and takes the connection on once descriptors are free.
TEST_F(AsyncRpcServerTest, AcceptErrorsBackOffAndAcceptingGoesOn) {
    // Needs Linux: it reads /proc/self/fd and lowers this process's descriptor limit.
    Start();
    {
        // One served connection first: the sanitizer checks the event
        // handler's type on its first calls, which needs a descriptor of its
        // own, so those calls must not come while none is left.
        RawConnection warmUp = rpctest::RawConnect("127.0.0.1", port);
        ASSERT_TRUE(handler->WaitFor(handler->connected, 1));
    }
    ASSERT_TRUE(handler->WaitFor(handler->disconnected, 1));
    // The server finishes that close (it releases the service after telling
    // the handler) before the descriptors run out.
    for (int i = 0; i < 500 && factory->released < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(1, factory->released.load());
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit original{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &original));
    rlimit low = original;
    // The limit becomes 32 above the highest open descriptor. The dup loop below then takes every
    // free one, so the server's accept fails with "Too many open files".
    low.rlim_cur = static_cast<rlim_t>(highest) + 32;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(client)) >= 0;) fillers.push_back(fd);
    socklen_t length;
    sockaddr_storage address = rpctest::MakeAddress("127.0.0.1", port, &length);
    // connect uses the socket opened before the filling, so it needs no new descriptor. The
    // connection waits in the backlog while accepts fail.
    const int connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), length);

    // Failed accepts come a pause apart. Of the next two failures after any
    // moment, the second comes at least one whole pause after that moment;
    // a server that spins reports both at once.
    const bool failed = handler->WaitFor(handler->errors, 1);
    const std::size_t seen = handler->Snapshot(handler->errors).size();
    const auto seenAt = std::chrono::steady_clock::now();
    // The wait starts after the first failure has been seen. The second failure after that moment
    // can only come after at least one full pause has passed.
    const bool retried = handler->WaitFor(handler->errors, seen + 2);
    const auto between = std::chrono::steady_clock::now() - seenAt;
    // Freeing the descriptors and restoring the limit lets the next accept attempt take the
    // waiting connection.
    for (int fd : fillers) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &original);

    EXPECT_EQ(0, connected);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(retried);
    EXPECT_GE(between, std::chrono::milliseconds(90)) << "accept retried without a pause";
    EXPECT_EQ("Too many open files", handler->Snapshot(handler->errors).at(0));
    // Connected count 2: the warm-up connection and this late one.
    EXPECT_TRUE(handler->WaitFor(handler->connected, 2));
    RawConnection served(client);
    ASSERT_TRUE(served.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("late"))));
    const std::string expected = rpctest::SuccessReply("Echo", EchoReply("late"));
    EXPECT_EQ(expected, served.Read(expected.size()));
}

TEST(RpcChannelFactoryTest, CopiesShareTheRegistryAcrossThreads) {
    auto factory = std::make_shared<rpctest::RecordingFactory>([] { return std::make_shared<rpctest::TestService>(); });
    RpcChannelFactory channels;
    std::vector<std::future<int>> workers;
    for (int w = 0; w < 4; ++w) {
        // Each worker gets its own copy of the factory. The copies share one registry, so servers
        // made through any copy are found, and servers destroyed through any copy are forgotten.
        workers.push_back(std::async(std::launch::async, [copy = channels, factory]() mutable {
            int bound = 0;
            for (int i = 0; i < 25; ++i) {
                auto server = copy.CreateServer(factory, "127.0.0.1", "0", false, false, nullptr);
                // Counts 2 per iteration: a channel is made while the server is known, and none is
                // made after DestroyServer. 25 iterations give 50.
                if (copy.CreateChannel("127.0.0.1", "1", server, false)) ++bound;
                copy.DestroyServer(server);
                if (!copy.CreateChannel("127.0.0.1", "1", server, false)) ++bound;
            }
            return bound;
        }));
    }
    for (auto& worker : workers) {
        ASSERT_EQ(std::future_status::ready, worker.wait_for(std::chrono::seconds(20)));
        EXPECT_EQ(50, worker.get());
    }
}

TEST_F(AsyncRpcServerTest, ServiceWithoutPingCountsAsAlive) {
    Start([] { return std::make_shared<NoPingService>(); }, true);
    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    EXPECT_EQ("before", Echo(channel, "before"));
    server->CheckDeadConnectionsNow();
    // Calls on one channel are answered in order, so this reply comes after the check that was
    // started before it.
    EXPECT_EQ("after", Echo(channel, "after"));  // the check ran before this call
    EXPECT_EQ(1u, server->GetConnectionCount());
    EXPECT_TRUE(handler->Snapshot(handler->disconnected).empty());
}

TEST_F(AsyncRpcServerTest, FailedTakeOnClosesThatConnectionOnly) {
    Start();
    // CreateService raises. The server reports the text prefixed with "Cannot take on a
    // connection: " and closes only that socket.
    factory->throwOnCreate = true;
    RawConnection refused = rpctest::RawConnect("127.0.0.1", port);
    EXPECT_TRUE(refused.WaitClosed());
    ASSERT_TRUE(handler->WaitFor(handler->errors, 1));
    EXPECT_EQ("Cannot take on a connection: no service today", handler->Snapshot(handler->errors)[0]);

    factory->throwOnCreate = false;
    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    EXPECT_EQ("accepted", Echo(channel, "accepted"));
}

TEST(AsyncRpcServerPortTest, PortText) {
    auto factory = std::make_shared<rpctest::RecordingFactory>([] { return std::make_shared<rpctest::TestService>(); });
    // "65536" is one above the largest port, and the 20-digit text overflows. Both raise
    // InvalidArgumentException.
    for (const char* bad : {"65536", "99999999999999999999"}) {
        EXPECT_THROW(AsyncRpcServer(factory, bad, false, false, nullptr), InvalidArgumentException) << bad;
    }
    // Each of these texts leads to a port that the system picks, so GetPort is nonzero.
    for (const char* any : {"0", "abc", ""}) {
        AsyncRpcServer server(factory, any, false, false, nullptr);
        EXPECT_NE(0, server.GetPort()) << any;
    }
    // A run after Stop returns at once.
    AsyncRpcServer server(factory, "127.0.0.1", "0", true, false, nullptr);
    server.Stop();
    auto run = std::async(std::launch::async, [&] { server.Run(); });
    EXPECT_EQ(std::future_status::ready, run.wait_for(std::chrono::seconds(5)));
}

TEST_F(AsyncRpcServerTest, FactoryChannelsAndHandOver) {
    Start();
    RpcChannelFactory channels;
    RpcChannelFactory copy = channels;
    auto owned = copy.CreateServer(factory, "127.0.0.1", "0", false, false, handler);
    auto serving = std::async(std::launch::async, [&] { owned->Run(); });

    // `server` was not made by this factory or any of its copies, so no channel is bound to it.
    EXPECT_EQ(nullptr, channels.CreateChannel("127.0.0.1", "1", server, false));  // not the factory's
    // `owned` was made through the copy, and the original finds it through the shared registry.
    auto bound = channels.CreateChannel("127.0.0.1", std::to_string(port), owned, false);
    ASSERT_NE(nullptr, bound);
    bound->Connect();

    // The connection to `server` is now served by `owned` too: `server`'s
    // side calls back through its reverse channel... here simply by raw
    // bytes from a fresh channel is not possible, so talk from `server`'s
    // accepted socket instead: its service got a reverse channel.
    auto service = bound->HandOverToServer();
    ASSERT_NE(nullptr, service);
    EXPECT_FALSE(bound->IsConnected());
    EXPECT_EQ(1u, owned->GetConnectionCount());

    owned->Stop();
    ASSERT_EQ(std::future_status::ready, serving.wait_for(std::chrono::seconds(5)));
    // `owned` is removed from the registry only after its Run has returned.
    channels.DestroyServer(owned);
}

}  // namespace
