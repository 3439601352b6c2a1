// The client's enumerations against the in-process service: what each sends
// (fields and their presence on the wire), the items it hands out, and what a
// failure leaves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/Node.h"
#include "OpenBackupApi/model/Plugin.h"
#include "OpenBackupApi/model/Session.h"
#include "OpenBackupApi/model/SessionError.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using modeltest::NodeMessage;

// A complete session whose node is the fixture's root node; only the id varies, so tests tell
// sessions apart by id.
BackupData::Session SessionMessage(int id) {
    BackupData::Session session;
    session.set_pluginname("FsBackupPlugin");
    session.set_sessiontype("Backup");
    session.set_sessionstate("Completed");
    session.set_issuccessfully(true);
    session.set_id(id);
    *session.mutable_node() = NodeMessage("Root", "\\", "FsRoot");
    return session;
}

// One session per id, in the order given, so the tests can check that the reply order survives.
BackupMessages::EnumerateSessionsResponse SessionsReply(std::initializer_list<int> ids) {
    BackupMessages::EnumerateSessionsResponse reply;
    for (int id : ids) *reply.add_sessions() = SessionMessage(id);
    return reply;
}

// Takes every item of an owning iterator, deletes it and the iterator, and
// returns what `read` made of each.
template <class T, class Read>
auto TakeAll(Iterator<T>* iterator, Read read) {
    // Owns the iterator at once, so it is deleted even if read throws.
    std::unique_ptr<Iterator<T>> owner(iterator);
    // The element type is whatever read returns, found by calling it on a null T* inside decltype,
    // which is never evaluated.
    std::vector<decltype(read(static_cast<T*>(nullptr)))> values;
    while (owner->Next()) {
        // Items from these iterators belong to the caller, so each is deleted right after it is
        // read.
        std::unique_ptr<T> item(owner->Current());
        values.push_back(read(item.get()));
    }
    return values;
}

// GetId is cast to int so the result compares directly with int vectors.
std::vector<int> SessionIds(Iterator<SessionInterface>* sessions) {
    return TakeAll(sessions, [](SessionInterface* session) { return static_cast<int>(session->GetId()); });
}

using BackupClientEnumerationsTest = modeltest::ServiceFixture;

// Plug-ins come out in reply order. The second one outlives its deleted iterator, and its
// GetRootNode sends its own call, so the method log shows exactly those two calls, in order.
TEST_F(BackupClientEnumerationsTest, PluginsComeInReplyOrderAndCallTheServiceThemselves) {
    BackupMessages::EnumeratePluginsResponse reply;
    reply.add_plugins("FsBackupPlugin");
    reply.add_plugins("MsSqlBackupPlugin");
    Service().Reply("EnumeratePlugins", reply);
    BackupMessages::GetRootNodeResponse root;
    *root.mutable_node() = NodeMessage("Root", "\\", "MsSqlRoot");
    Service().Reply("GetRootNode", root);

    std::unique_ptr<Iterator<PluginInterface>> plugins(client->EnumeratePlugins());
    ASSERT_TRUE(plugins->Next());
    std::unique_ptr<PluginInterface> first(plugins->Current());
    EXPECT_STREQ("FsBackupPlugin", first->GetName());
    ASSERT_TRUE(plugins->Next());
    std::unique_ptr<PluginInterface> second(plugins->Current());
    EXPECT_STREQ("MsSqlBackupPlugin", second->GetName());
    EXPECT_FALSE(plugins->Next());
    plugins.reset();

    // A plug-in taken from the iterator outlives it and talks to the service.
    std::unique_ptr<NodeInterface> node(second->GetRootNode());
    EXPECT_STREQ("MsSqlBackupPlugin", node->GetPluginName());
    EXPECT_EQ((std::vector<std::string>{"EnumeratePlugins", "GetRootNode"}), Service().Methods());
}

// No replies are queued here, yet each enumeration must return a non-null iterator that yields no
// item.
TEST_F(BackupClientEnumerationsTest, EmptyRepliesGiveEmptyIteratorsNeverNull) {
    std::unique_ptr<Iterator<PluginInterface>> plugins(client->EnumeratePlugins());
    ASSERT_NE(nullptr, plugins);
    EXPECT_FALSE(plugins->Next());
    EXPECT_TRUE(SessionIds(client->EnumerateSessions(nullptr)).empty());
    std::unique_ptr<Iterator<SessionError>> errors(client->EnumerateSessionErrors(1, 0));
    ASSERT_NE(nullptr, errors);
    EXPECT_FALSE(errors->Next());
}

// A null plugin sends no plugin field, while a given plugin sends its name; neither request
// carries a range.
TEST_F(BackupClientEnumerationsTest, SessionsNameThePluginOnlyWhenOneIsGiven) {
    Service().Reply("EnumerateSessions", SessionsReply({3, 1, 2}));
    EXPECT_EQ((std::vector<int>{3, 1, 2}), SessionIds(client->EnumerateSessions(nullptr)));
    Plugin plugin(Remote(), "VMWareBackupPlugin");
    SessionIds(client->EnumerateSessions(&plugin));

    const auto requests = RequestsOf<BackupMessages::EnumerateSessionsRequest>("EnumerateSessions");
    ASSERT_EQ(2u, requests.size());
    EXPECT_FALSE(requests[0].has_plugin());
    EXPECT_FALSE(requests[0].has_range());
    EXPECT_TRUE(requests[1].has_plugin());
    EXPECT_EQ("VMWareBackupPlugin", requests[1].plugin());
    EXPECT_FALSE(requests[1].has_range());
}

// force is an out-parameter taken from the reply's forceupdateallsessions. The first reply omits
// the flag, so force turns false even though it was true before.
TEST_F(BackupClientEnumerationsTest, RecentSessionsSetTheFlagFromTheReply) {
    bool force = true;
    Service().Reply("EnumerateRecentSessions", SessionsReply({8}));
    EXPECT_EQ(std::vector<int>{8}, SessionIds(client->EnumerateRecentSessions(force, nullptr)));
    EXPECT_FALSE(force) << "absent flag reads as false";

    BackupMessages::EnumerateSessionsResponse flagged = SessionsReply({});
    flagged.set_forceupdateallsessions(true);
    Service().Reply("EnumerateRecentSessions", flagged);
    Plugin plugin(Remote(), "FsBackupPlugin");
    EXPECT_TRUE(SessionIds(client->EnumerateRecentSessions(force, &plugin)).empty());
    EXPECT_TRUE(force);

    const auto requests = RequestsOf<BackupMessages::EnumerateSessionsRequest>("EnumerateRecentSessions");
    ASSERT_EQ(2u, requests.size());
    EXPECT_FALSE(requests[0].has_plugin());
    EXPECT_EQ("FsBackupPlugin", requests[1].plugin());
    // Recent sessions use their own call and never send EnumerateSessions.
    EXPECT_TRUE(RequestsOf<BackupMessages::EnumerateSessionsRequest>("EnumerateSessions").empty());
}

// When the call throws, force keeps whichever value it had before, true or false.
TEST_F(BackupClientEnumerationsTest, FailedRecentSessionsLeaveTheFlag) {
    Service().Fail("EnumerateRecentSessions", 601, 0);
    for (bool before : {true, false}) {
        bool force = before;
        testsupport::ExpectThrows<BackupClientException>(
            [&] { delete client->EnumerateRecentSessions(force, nullptr); }, 601);
        EXPECT_EQ(before, force);
    }
}

struct ErrorLimitCase {
    std::int64_t limit;
    bool range;
};

// A limit of zero or below sends no range. A positive limit, INT64_MAX included, is sent as
// range.size with no offset. errorscountlimit is never set, and session id 0 is still sent as a
// present field.
TEST_F(BackupClientEnumerationsTest, SessionErrorsAskForARangeOnlyForAPositiveLimit) {
    const ErrorLimitCase cases[] = {{0, false}, {-5, false}, {100, true}, {1, true}, {INT64_MAX, true}};
    // The iterators are deleted unread; only the requests are checked.
    for (const ErrorLimitCase& c : cases) delete client->EnumerateSessionErrors(0, c.limit);

    const auto requests =
        RequestsOf<BackupMessages::EnumerateSessionErrorsRequest>("EnumerateSessionErrors");
    ASSERT_EQ(5u, requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        EXPECT_TRUE(request.has_sessionid()) << cases[i].limit;
        EXPECT_EQ(0, request.sessionid());
        EXPECT_FALSE(request.has_errorscountlimit()) << cases[i].limit;
        EXPECT_EQ(cases[i].range, request.has_range()) << cases[i].limit;
        if (cases[i].range) {
            EXPECT_TRUE(request.range().has_size());
            EXPECT_EQ(cases[i].limit, request.range().size());
            EXPECT_FALSE(request.range().has_offset());
        }
    }
}

TEST_F(BackupClientEnumerationsTest, SessionErrorsComeInReplyOrder) {
    BackupMessages::EnumerateSessionErrorsResponse reply;
    // The second code is 2^32 + 5. Its path suffix (code & 0xff) is 5, and its expected code text
    // is also 5, so only the low 32 bits of the code reach SessionError.
    for (std::int64_t code : {std::int64_t{7}, (std::int64_t{1} << 32) + 5}) {
        BackupData::SessionError* error = reply.add_errors();
        error->set_time(1700000000);
        error->set_path("C:\\file" + std::to_string(code & 0xff));
        error->set_content("Access denied");
        error->set_code(code);
        error->set_session(12);
    }
    Service().Reply("EnumerateSessionErrors", reply);
    const auto errors = TakeAll(client->EnumerateSessionErrors(12, 100),
                                [](SessionError* error) { return error->path + " " + std::to_string(error->code); });
    EXPECT_EQ((std::vector<std::string>{"C:\\file7 7", "C:\\file5 5"}), errors);
    EXPECT_EQ(12, OnlyRequestOf<BackupMessages::EnumerateSessionErrorsRequest>("EnumerateSessionErrors").sessionid());
}

// Each node's plugin name comes from that node's own numeric plugin field, so 15 and 9 give the
// names expected below. The second node has no session time and reads 0.
TEST_F(BackupClientEnumerationsTest, FilteredNodesNameTheirOwnPluginAndSessionTime) {
    BackupMessages::EnumerateFilteredNodesResponse reply;
    *reply.add_nodes() = NodeMessage("a", "C:\\a");
    reply.mutable_nodes(0)->set_plugin(15);
    reply.mutable_nodes(0)->set_sessiontime(1234);
    *reply.add_nodes() = NodeMessage("b", "C:\\b");
    reply.mutable_nodes(1)->set_plugin(9);
    Service().Reply("EnumerateFilteredNodes", reply);

    const auto nodes = TakeAll(client->EnumerateFilteredNodes("*.doc"), [](NodeInterface* node) {
        return std::string(node->GetName()) + " " + node->GetPluginName() + " " +
               std::to_string(node->GetSessionTime());
    });
    EXPECT_EQ((std::vector<std::string>{"a MySqlBackupPlugin 1234", "b UndefinedBackupPlugin 0"}), nodes);
    EXPECT_EQ("*.doc", OnlyRequestOf<BackupMessages::EnumerateFilteredNodesRequest>("EnumerateFilteredNodes").filter());
}

// Backup files report an empty plugin name and a session time of 0, even though the reply node
// carries plugin 1 and session time 77. All four request fields are sent even when zero or false,
// and no user name is sent.
TEST_F(BackupClientEnumerationsTest, BackupFilesSendAllFourFieldsEvenWhenZero) {
    BackupMessages::EnumerateNodesResponse reply;
    *reply.add_nodes() = NodeMessage("a", "C:\\a");
    reply.mutable_nodes(0)->set_plugin(1);
    reply.mutable_nodes(0)->set_sessiontime(77);
    Service().Reply("EnumerateBackupFiles", reply);

    const auto nodes = TakeAll(client->EnumerateBackupFiles(0, 0, 0, false), [](NodeInterface* node) {
        return std::string(node->GetPluginName()) + "|" + std::to_string(node->GetSessionTime());
    });
    EXPECT_EQ(std::vector<std::string>{"|0"}, nodes);

    const auto request = OnlyRequestOf<BackupMessages::EnumerateBackupFilesRequest>("EnumerateBackupFiles");
    EXPECT_TRUE(request.has_session());
    EXPECT_TRUE(request.has_begin());
    EXPECT_TRUE(request.has_end());
    EXPECT_TRUE(request.has_onlyremovedfiles());
    EXPECT_FALSE(request.onlyremovedfiles());
    EXPECT_FALSE(request.has_username());
}

// Removed nodes and file versions also report an empty plugin name; each request carries its path,
// and an empty path is still sent as present.
TEST_F(BackupClientEnumerationsTest, RemovedNodesAndFileVersionsSendTheirPath) {
    BackupMessages::EnumerateNodesResponse reply;
    *reply.add_nodes() = NodeMessage("v1", "C:\\a");
    Service().Reply("EnumerateRemovedNodes", reply);
    Service().Reply("EnumerateFileVersions", reply);
    const auto read = [](NodeInterface* node) { return std::string(node->GetName()) + node->GetPluginName(); };
    EXPECT_EQ(std::vector<std::string>{"v1"}, TakeAll(client->EnumerateRemovedNodes("C:\\Data"), read));
    EXPECT_EQ(std::vector<std::string>{"v1"}, TakeAll(client->EnumerateFileVersions(""), read));
    EXPECT_EQ("C:\\Data",
              OnlyRequestOf<BackupMessages::EnumerateRemovedNodesRequest>("EnumerateRemovedNodes").parentpath());
    const auto versions = OnlyRequestOf<BackupMessages::EnumerateFileVersionsRequest>("EnumerateFileVersions");
    EXPECT_TRUE(versions.has_path());
    EXPECT_EQ("", versions.path());
}

// Each null text is refused with a message that names the method and the argument, and nothing
// reaches the service.
TEST_F(BackupClientEnumerationsTest, NullTextsAreRefusedBeforeAnythingIsSent) {
    testsupport::ExpectInvalidArgument(
        [&] { delete client->EnumerateFilteredNodes(nullptr); },
        "BackupApi::BackupClient::EnumerateFilteredNodes: argument 'filter' must not be null.");
    testsupport::ExpectInvalidArgument(
        [&] { delete client->EnumerateRemovedNodes(nullptr); },
        "BackupApi::BackupClient::EnumerateRemovedNodes: argument 'parentPath' must not be null.");
    testsupport::ExpectInvalidArgument(
        [&] { delete client->EnumerateFileVersions(nullptr); },
        "BackupApi::BackupClient::EnumerateFileVersions: argument 'path' must not be null.");
    EXPECT_TRUE(Service().Calls().empty());
}

// Clearing the session's node leaves a required part missing, so the enumeration throws with code
// 102 instead of handing out the session.
TEST_F(BackupClientEnumerationsTest, ReplyMissingARequiredFieldIsAProtocolFailure) {
    BackupMessages::EnumerateSessionsResponse reply = SessionsReply({1});
    reply.mutable_sessions(0)->clear_node();
    Service().Reply("EnumerateSessions", reply);
    testsupport::ExpectThrows<BackupClientException>([&] { delete client->EnumerateSessions(nullptr); }, 102);
}

// The service's error codes reach the caller unchanged in the exception, and each enumeration
// throws instead of returning an iterator.
TEST_F(BackupClientEnumerationsTest, ServiceErrorsPassToTheCaller) {
    Service().Fail("EnumeratePlugins", 601);
    Service().Fail("EnumerateBackupFiles", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { delete client->EnumeratePlugins(); }, 601);
    testsupport::ExpectThrows<BackupClientException>([&] { delete client->EnumerateBackupFiles(1, 2, 3, true); },
                                                     204);
}

}  // namespace
}  // namespace BackupApi
