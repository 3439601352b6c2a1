#include "CommunicationObsolete/AsyncRpcServer.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcChannelFactory.h"
#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcServerSession.h"
#include "RpcTestSupport.h"

namespace {

using rpctest::RawConnection;

class NoPingService : public RpcTest::NoPingService {
public:
    void Echo(google::protobuf::RpcController*, const RpcTest::EchoRequest* request, RpcTest::EchoResponse* response,
              google::protobuf::Closure*) override {
        response->set_text(request->text());
    }
};

std::string EchoReply(const std::string& text) {
    RpcTest::EchoResponse response;
    response.set_text(text);
    return response.SerializeAsString();
}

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
    void Start(std::function<std::shared_ptr<google::protobuf::Service>()> make = nullptr,
               bool checkDeadConnections = false, const std::string& address = "") {
        if (!make) make = [] { return std::make_shared<rpctest::TestService>(); };
        handler = std::make_shared<rpctest::RecordingHandler>();
        factory = std::make_shared<rpctest::RecordingFactory>(make);
        server = address.empty()
                     ? std::make_shared<AsyncRpcServer>(factory, "0", checkDeadConnections, true, handler)
                     : std::make_shared<AsyncRpcServer>(factory, address, "0", checkDeadConnections, true, handler);
        port = server->GetPort();
        done = std::async(std::launch::async, [this] { server->Run(); });
    }

    void TearDown() override {
        if (!server) return;
        server->Stop();
        ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(5))) << "Run did not return";
    }

    std::shared_ptr<rpctest::TestService> ServiceAt(std::size_t index) {
        std::lock_guard<std::mutex> guard(factory->mutex);
        return std::dynamic_pointer_cast<rpctest::TestService>(factory->created.at(index));
    }

    // Our own client: an Echo call through a fresh channel.
    std::string Echo(RpcClientChannel& channel, const std::string& text, const std::string& blob = "") {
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
    Start(nullptr, false, "::");
    const std::string blob(100000, '\x5a');
    for (const char* host : {"127.0.0.1", "::1"}) {
        RpcClientChannel channel(host, std::to_string(port), true);
        EXPECT_EQ(std::string("hello ") + host, Echo(channel, std::string("hello ") + host, blob));
        EXPECT_EQ(std::string(host) == "::1" ? kRpcScrambled : kRpcPlain, channel.GetEncryptionType());

        RpcTest::TestService_Stub stub(&channel);
        RpcTest::EchoRequest request;
        RpcTest::EchoResponse response;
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
        expected = FailedReply("Echo", 0, "Failed to deserialize message 'RpcTest.EchoRequest'.",
                               Rpc::ResponseHeader::RpcLogicalError, scrambled);
        EXPECT_EQ(expected, peer.Read(expected.size()));
    }
}

TEST_F(AsyncRpcServerTest, PingNeverGetsAReply) {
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

    request.set_code(1);  // the service's own error: its first 899 bytes
    request.set_text(std::string(1000, 'a'));
    try {
        stub.Fail(nullptr, &request, &response, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const RpcLogicalError& e) {
        EXPECT_EQ(std::string(899, 'a'), e.what());
    }

    std::string accents;
    for (int i = 0; i < 1000; ++i) accents += "\xC3\xA9";
    for (int code : {1, 2}) {
        request.set_code(code);
        request.set_text(accents);
        try {
            stub.Fail(nullptr, &request, &response, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const RpcLogicalError& e) {
            const std::string text = e.what();
            EXPECT_GT(text.size(), 800u);
            EXPECT_EQ(0u, text.size() % 2) << "cut inside a character";
            EXPECT_EQ(0u, accents.find(text));
        }
    }
    EXPECT_EQ("usable", Echo(channel, "usable"));
}

TEST(ServeRpcRequestTest, ReplyHeaderFitsEvenForAHugeUnknownMethodName) {
    rpctest::TestService service;
    Rpc::RequestHeader header;
    header.mutable_header()->set_methodname(std::string(990, 'n'));
    header.mutable_header()->set_messagesize(0);
    std::string reply;
    ASSERT_TRUE(ServeRpcRequest(service, header, nullptr, 0, kRpcPlain, &reply));
    const int size = DecodeHeaderSize(reply.data());
    ASSERT_EQ(reply.size(), 3u + size);
    Rpc::ResponseHeader parsed;
    ASSERT_TRUE(parsed.ParseFromArray(reply.data() + 3, size));
    EXPECT_EQ(Rpc::ResponseHeader::RpcProtocolError, parsed.exceptiontype());
    EXPECT_EQ(0u, parsed.errortext().find("Unknown method 'nnn"));
}

TEST_F(AsyncRpcServerTest, BadInputClosesOnlyThatConnection) {
    Start();
    Rpc::RequestHeader negative;
    negative.mutable_header()->set_methodname("Echo");
    negative.mutable_header()->set_messagesize(-1);
    Rpc::RequestHeader huge;
    huge.mutable_header()->set_methodname("Echo");
    huge.mutable_header()->set_messagesize(2147483647);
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
        {"huge body then hang-up", rpctest::Frame(huge.SerializePartialAsString(), std::string(10 * 1024 * 1024, 'j')),
         true, "End of file"},
        {"truncated header", "010\x0a\x08", true, "End of file"},
    };
    std::size_t closed = 0;
    for (const auto& c : cases) {
        RawConnection peer = rpctest::RawConnect("127.0.0.1", port);
        peer.Write(c.bytes);  // the server may close before all of it is taken
        if (c.hangUp) {
            peer.Close();
        } else {
            EXPECT_TRUE(peer.WaitClosed()) << c.name;
        }
        ASSERT_TRUE(handler->WaitFor(handler->disconnected, ++closed)) << c.name;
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
    peer.Write(rpctest::RequestFrame("Echo", rpctest::EchoBody("first")) + "extra");
    const std::string expected = rpctest::SuccessReply("Echo", EchoReply("first"));
    EXPECT_EQ(expected, peer.Read(expected.size()));
    EXPECT_TRUE(peer.WaitClosed());

    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    EXPECT_EQ("server goes on", Echo(channel, "server goes on"));
}

TEST_F(AsyncRpcServerTest, ServesSeveralClientsAtOnce) {
    Start();
    std::vector<std::future<int>> clients;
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
    EXPECT_EQ(1, ServiceAt(2)->pings);
    EXPECT_EQ(1u, server->GetConnectionCount());
}

TEST_F(AsyncRpcServerTest, ServiceWithoutPingCountsAsAlive) {
    Start([] { return std::make_shared<NoPingService>(); }, true);
    RpcClientChannel channel("127.0.0.1", std::to_string(port), false);
    EXPECT_EQ("before", Echo(channel, "before"));
    server->CheckDeadConnectionsNow();
    EXPECT_EQ("after", Echo(channel, "after"));  // the check ran before this call
    EXPECT_EQ(1u, server->GetConnectionCount());
    EXPECT_TRUE(handler->Snapshot(handler->disconnected).empty());
}

TEST_F(AsyncRpcServerTest, FailedTakeOnClosesThatConnectionOnly) {
    Start();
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
    for (const char* bad : {"65536", "99999999999999999999"}) {
        EXPECT_THROW(AsyncRpcServer(factory, bad, false, false, nullptr), InvalidArgumentException) << bad;
    }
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

    EXPECT_EQ(nullptr, channels.CreateChannel("127.0.0.1", "1", server, false));  // not the factory's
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
    channels.DestroyServer(owned);
}

}  // namespace
