// The re-authorising stub over a channel double: what it sends and what it
// remembers.

#include "OpenBackupApi/AuthorizingStub.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommunicationObsolete/RpcExceptions.h"
#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/tests/ClientTestSupport.h"

namespace {

using BackupApi::AuthorizingStub;
using BackupApi::BackupClientException;
using clienttest::ServiceError;
using clienttest::TransportFailure;

// Records what the stub sends; each call takes the next scripted outcome
// (an exhausted script succeeds).
class ChannelDouble : public google::protobuf::RpcChannel {
public:
    // CallMethod records the method and request and then plays the next scripted outcome. It
    // ignores the response and the done closure, so whether a call succeeds depends only on the
    // script.
    void CallMethod(const google::protobuf::MethodDescriptor* method, google::protobuf::RpcController*,
                    const google::protobuf::Message* request, google::protobuf::Message*,
                    google::protobuf::Closure*) override {
        sent.push_back(clienttest::ReceivedCall::Of(method, *request));
        clienttest::PlayNext(script);
    }

    // The requests in the order the stub sent them, with retries counted separately.
    std::vector<clienttest::ReceivedCall> sent;
    // Outcomes are consumed one per call from the front; once the script is empty, every call
    // succeeds.
    std::deque<clienttest::Outcome> script;
};

// A first login fills all five fields; a re-login, as LastRelogin checks, carries only the user
// and the password.
BackupMessages::AuthorizeRequest Login(const std::string& user, const std::string& password) {
    BackupMessages::AuthorizeRequest request;
    request.set_user(user);
    request.set_password(password);
    request.set_role(1);
    request.set_sessioncreationtime(77);
    request.set_sessionuuid("session");
    return request;
}

class AuthorizingStubTest : public ::testing::Test {
protected:
    // Re-login as RemoteCall does it: every argument null.
    void Relogin() { stub.Authorize(nullptr, nullptr, nullptr, nullptr); }

    // The user and password of the last request sent, which must be a
    // re-login: only those two fields present.
    std::pair<std::string, std::string> LastRelogin() {
        // A re-login always goes out as Authorize, with the role, the session time and the session
        // id absent.
        EXPECT_FALSE(channel.sent.empty());
        EXPECT_EQ("Authorize", channel.sent.back().method);
        const auto& request = dynamic_cast<const BackupMessages::AuthorizeRequest&>(*channel.sent.back().request);
        EXPECT_TRUE(request.has_user());
        EXPECT_TRUE(request.has_password());
        EXPECT_FALSE(request.has_role());
        EXPECT_FALSE(request.has_sessioncreationtime());
        EXPECT_FALSE(request.has_sessionuuid());
        return {request.user(), request.password()};
    }

    // The response is discarded: only what the stub takes from the request's name-value pairs
    // matters to the tests.
    void Save(const std::vector<std::pair<std::string, std::string>>& pairs) {
        const auto request = clienttest::WithPairs<BackupMessages::SaveSettingsRequest>(pairs);
        BackupMessages::EmptyResponse response;
        stub.SaveSettings(nullptr, &request, &response, nullptr);
    }

    ChannelDouble channel;
    // The channel is declared before the stub, so it is built first and destroyed after the stub
    // that points to it.
    AuthorizingStub stub{&channel};
};

// Before any login, a re-login still sends the user and password fields, present but empty.
TEST_F(AuthorizingStubTest, AReloginBeforeAnyLoginSendsEmptyCredentials) {
    Relogin();
    EXPECT_EQ(std::make_pair(std::string(), std::string()), LastRelogin());
}

// The first login succeeds and is remembered. The refused one fails on the wire and is dropped, so
// the later re-login still uses the first user.
TEST_F(AuthorizingStubTest, ASuccessfulLoginIsRememberedAndAFailedOneIsNot) {
    BackupMessages::EmptyResponse response;
    const BackupMessages::AuthorizeRequest first = Login("alice", "secret");
    stub.Authorize(nullptr, &first, &response, nullptr);
    // The given request goes out unchanged.
    EXPECT_EQ(first.SerializePartialAsString(), channel.sent.back().request->SerializePartialAsString());

    // The script holds one failure, which applies only to the next call.
    channel.script = {ServiceError(204)};
    const BackupMessages::AuthorizeRequest refused = Login("mallory", "guess");
    EXPECT_THROW(stub.Authorize(nullptr, &refused, &response, nullptr), RpcLogicalError);

    Relogin();
    EXPECT_EQ(std::make_pair(std::string("alice"), std::string("secret")), LastRelogin());

    // A request without a response is a re-login too; the request is not used.
    stub.Authorize(nullptr, &refused, nullptr, nullptr);
    EXPECT_EQ(std::make_pair(std::string("alice"), std::string("secret")), LastRelogin());
}

// Setting names are matched by exact case, so "user" and "PASSWORD" are ignored. Of the two "User"
// pairs, the later one ("b") wins, and "p1" is the only exact "Password", which gives ("b", "p1").
TEST_F(AuthorizingStubTest, SavedSettingsUpdateTheCredentialsLastPairWinning) {
    Save({{"User", "a"}, {"Other", "x"}, {"User", "b"}, {"user", "c"}, {"Password", "p1"}, {"PASSWORD", "p2"}});
    Relogin();
    EXPECT_EQ(std::make_pair(std::string("b"), std::string("p1")), LastRelogin());

    // Settings the service rejects are not remembered.
    channel.script = {ServiceError(101)};
    EXPECT_THROW(Save({{"User", "z"}}), RpcLogicalError);
    Relogin();
    EXPECT_EQ(std::make_pair(std::string("b"), std::string("p1")), LastRelogin());
}

// One transport failure costs one repeat, so two requests are sent, and the repeat succeeds on the
// empty script. Two failures make 2 more sends (4 in total) and then the transport error is
// thrown. A service error is sent once, making 5.
TEST_F(AuthorizingStubTest, AReloginSurvivesOneTransportFailureButNotTwo) {
    channel.script = {TransportFailure()};
    EXPECT_NO_THROW(Relogin());
    EXPECT_EQ(2u, channel.sent.size());

    channel.script = {TransportFailure(), TransportFailure()};
    EXPECT_THROW(Relogin(), RpcTransportError);
    EXPECT_EQ(4u, channel.sent.size());

    // Any other failure is not repeated.
    channel.script = {ServiceError(204)};
    EXPECT_THROW(Relogin(), RpcLogicalError);
    EXPECT_EQ(5u, channel.sent.size());
}

// A TakeControl call that lacks either its request or its response throws code 402 with empty text
// and sends nothing; a complete call sends exactly one request.
TEST_F(AuthorizingStubTest, TakeControlWithoutRequestOrResponseIs402AndSendsNothing) {
    BackupMessages::TakeControlRequest request;
    request.set_control(true);
    BackupMessages::EmptyResponse response;
    const std::function<void()> incomplete[] = {
        [&] { stub.TakeControl(nullptr, nullptr, &response, nullptr); },
        [&] { stub.TakeControl(nullptr, &request, nullptr, nullptr); },
    };
    for (const auto& call : incomplete) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const BackupClientException& e) {
            EXPECT_EQ(402, e.GetCode());
            EXPECT_STREQ("", e.what());
        }
    }
    EXPECT_TRUE(channel.sent.empty());

    stub.TakeControl(nullptr, &request, &response, nullptr);
    ASSERT_EQ(1u, channel.sent.size());
    EXPECT_EQ("TakeControl", channel.sent[0].method);
}

}  // namespace
