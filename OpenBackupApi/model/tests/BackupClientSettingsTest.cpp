// The client's version, settings and schedule-record operations against the
// in-process service, and the lifetime of what its factories hand out.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/Node.h"
#include "OpenBackupApi/model/Plugin.h"
#include "OpenBackupApi/model/ScheduleRecords.h"
#include "OpenBackupApi/model/Session.h"
#include "OpenBackupApi/model/SessionError.h"
#include "OpenBackupApi/model/SettingsGroup.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using modeltest::PairsReply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

using BackupClientSettingsTest = modeltest::ServiceFixture;

// Holds one scripted EnumerateSettings reply, with its pairs in reply order, and the version
// UpdateVersion must leave. The name is streamed into failure messages to tell the cases apart.
struct VersionCase {
    const char* name;
    Pairs pairs;
    const char* version;
};

TEST_F(BackupClientSettingsTest, UpdateVersionKeepsTheFirstExactVersionPair) {
    // The rule across the cases is that the first pair whose key equals "Version" byte for byte
    // wins, even when its value is empty. FirstOfTwo gives "a" over "b". The keys "version",
    // "VERSION", "Version " and " Version" are all passed over. EmptyValueCounts gives "" rather
    // than "late".
    const VersionCase cases[] = {
        {"FirstOfTwo", {{"Other", "x"}, {"Version", "a"}, {"Version", "b"}}, "a"},
        {"CaseMatters", {{"version", "lower"}, {"VERSION", "upper"}, {"Version", "12.1.1.12243"}}, "12.1.1.12243"},
        {"BlanksMatter", {{"Version ", "blank"}, {" Version", "blank"}, {"Version", "9"}}, "9"},
        {"EmptyValueCounts", {{"Version", ""}, {"Version", "late"}}, ""},
    };
    for (const VersionCase& c : cases) {
        // Each case gets a fresh client, because a client keeps its earlier version when a later
        // reply has none. Reusing one client would let a previous case's value show up in the
        // next.
        BackupClient fresh(server.Endpoint().c_str(), 0, &logger);
        Service().Reply("EnumerateSettings", PairsReply(c.pairs));
        fresh.UpdateVersion();
        EXPECT_STREQ(c.version, fresh.GetVersion()) << c.name;
    }
    // Every request UpdateVersion sent, one per case, asks for the Versioning path.
    for (const auto& request : RequestsOf<BackupMessages::EnumerateSettingsRequest>("EnumerateSettings")) {
        EXPECT_EQ("Versioning", request.path());
    }
    // No case logs a warning: each reply has an exact Version pair, and an empty value still
    // counts as found.
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
}

TEST_F(BackupClientSettingsTest, VersionIsEmptyBeforeAnyUpdateAndWhenTheServiceHasNone) {
    // Before any update the version is the empty string, and reading it sends nothing to the
    // service.
    EXPECT_STREQ("", client->GetVersion());
    EXPECT_TRUE(Service().Calls().empty());

    // A reply with no Version pair leaves the version empty and logs exactly one warning with this
    // text.
    Service().Reply("EnumerateSettings", PairsReply({{"Other", "x"}}));
    client->UpdateVersion();
    EXPECT_STREQ("", client->GetVersion());
    EXPECT_EQ(std::vector<std::string>{"[BackupClient] The service reported no \"Version\" setting in \"Versioning\"."},
              logger.At(LogLevelWarning));
}

TEST_F(BackupClientSettingsTest, VersionKeepsItsEarlierValueWhenNoneOrAFailureFollows) {
    Service().Reply("EnumerateSettings", PairsReply({{"Version", "12.1"}}));
    client->UpdateVersion();
    // An empty reply keeps the version at 12.1 instead of clearing it.
    Service().Reply("EnumerateSettings", PairsReply({}));
    client->UpdateVersion();
    EXPECT_STREQ("12.1", client->GetVersion());

    Service().Fail("EnumerateSettings", 601);
    // A failed request surfaces as a BackupClientException carrying the service's code unchanged.
    // The version read earlier survives the failure.
    testsupport::ExpectThrows<BackupClientException>([&] { client->UpdateVersion(); }, 601);
    EXPECT_STREQ("12.1", client->GetVersion());
}

TEST_F(BackupClientSettingsTest, GetSettingsMakesANewGroupEveryTime) {
    Service().Reply("EnumerateSettings", PairsReply({{"Version", "12.1.1.12243"}}));
    // Each call sends its own request, two in all as counted below.
    std::unique_ptr<SettingsGroup> first(client->GetSettings("All", true));
    std::unique_ptr<SettingsGroup> second(client->GetSettings("All", true));
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ("12.1.1.12243", first->GetValue("Version"));
    // Changing one group leaves the other as the service sent it, and sends no further
    // EnumerateSettings request.
    first->SetValue("Version", "changed");
    EXPECT_STREQ("12.1.1.12243", second->GetValue("Version"));
    EXPECT_EQ(2u, RequestsOf<BackupMessages::EnumerateSettingsRequest>("EnumerateSettings").size());
}

// Every factory and enumeration used, items taken and left in iterators, the
// client destroyed after the objects: nothing leaks and nothing is used
// after it was freed (the tests run under AddressSanitizer).
TEST_F(BackupClientSettingsTest, ClientDestroyedAfterEveryFactoryWasUsed) {
    // Every factory gets a scripted reply with content. That way each iterator below holds real
    // items, and the ownership paths run on real objects rather than empty lists.
    BackupMessages::EnumeratePluginsResponse plugins;
    plugins.add_plugins("FsBackupPlugin");
    plugins.add_plugins("MsSqlBackupPlugin");
    Service().Reply("EnumeratePlugins", plugins);
    BackupMessages::EnumerateSessionsResponse sessions;
    // Three completed backup sessions with ids 1 to 3. Each has a node and uses its id as its
    // finish time.
    for (int id : {1, 2, 3}) {
        BackupData::Session* session = sessions.add_sessions();
        session->set_pluginname("FsBackupPlugin");
        session->set_sessiontype("Backup");
        session->set_sessionstate("Completed");
        session->set_issuccessfully(true);
        session->set_id(id);
        *session->mutable_node() = modeltest::NodeMessage("Root", "\\", "FsRoot");
        session->mutable_statistics()->set_finishtime(id);
    }
    Service().Reply("EnumerateSessions", sessions);
    Service().Reply("EnumerateRecentSessions", sessions);
    BackupMessages::EnumerateSessionErrorsResponse errors;
    for (int i = 0; i < 3; ++i) {
        BackupData::SessionError* error = errors.add_errors();
        error->set_time(i);
        error->set_path("p");
        error->set_content("c");
        error->set_code(i);
        error->set_session(1);
    }
    Service().Reply("EnumerateSessionErrors", errors);
    BackupMessages::EnumerateNodesResponse nodes;
    *nodes.add_nodes() = modeltest::NodeMessage("a", "C:\\a");
    *nodes.add_nodes() = modeltest::NodeMessage("b", "C:\\b");
    // One node reply serves three different enumerations.
    Service().Reply("EnumerateBackupFiles", nodes);
    Service().Reply("EnumerateRemovedNodes", nodes);
    Service().Reply("EnumerateFileVersions", nodes);
    BackupMessages::EnumerateFilteredNodesResponse filtered;
    *filtered.mutable_nodes() = nodes.nodes();
    Service().Reply("EnumerateFilteredNodes", filtered);
    BackupMessages::EnumerateScheduleRecordResponse schedules;
    BackupData::ScheduleRecord* record = schedules.add_records();
    record->set_id(1);
    record->set_name("n");
    record->set_time(0);
    record->set_daysofweek(127);
    record->set_plugins("");
    record->set_task(1);
    record->set_isactive(true);
    record->set_prescriptid(0);
    record->set_postscriptid(0);
    Service().Reply("EnumerateScheduleRecords", schedules);
    Service().Reply("EnumerateSettings", PairsReply({{"Version", "1.0"}}));

    // Items taken and kept beyond their iterators, iterators deleted with
    // items still in them.
    std::unique_ptr<Iterator<PluginInterface>> pluginList(client->EnumeratePlugins());
    ASSERT_TRUE(pluginList->Next());
    std::unique_ptr<PluginInterface> plugin(pluginList->Current());
    // The plugin is taken before its iterator goes and must stay usable afterwards, because it is
    // passed to EnumerateSessions next.
    pluginList.reset();
    std::unique_ptr<Iterator<SessionInterface>> sessionList(client->EnumerateSessions(plugin.get()));
    ASSERT_TRUE(sessionList->Next());
    std::unique_ptr<SessionInterface> session(sessionList->Current());
    // The session's node is kept past the session iterator and is freed before its session below.
    std::unique_ptr<NodeInterface> sessionNode(session->GetNode());
    sessionList.reset();
    bool force = false;
    // Deleted at once without a Next, so the iterator is destroyed with every item still inside.
    delete client->EnumerateRecentSessions(force, nullptr);
    std::unique_ptr<Iterator<SessionError>> errorList(client->EnumerateSessionErrors(1, 2));
    ASSERT_TRUE(errorList->Next());
    std::unique_ptr<SessionError> error(errorList->Current());
    errorList.reset();
    std::unique_ptr<Iterator<NodeInterface>> nodeList(client->EnumerateFilteredNodes(""));
    ASSERT_TRUE(nodeList->Next());
    std::unique_ptr<NodeInterface> node(nodeList->Current());
    nodeList.reset();
    // These three are likewise deleted unwalked, each built from the shared node reply.
    delete client->EnumerateBackupFiles(1, 0, 0, true);
    delete client->EnumerateRemovedNodes("C:\\");
    delete client->EnumerateFileVersions("C:\\a");
    client->UpdateVersion();
    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", true));
    std::unique_ptr<IteratorInterface<const char>> keys(group->Enumerate());
    // Held raw and never deleted here, because the client frees its schedule records itself.
    ScheduleRecordsInterface* records = client->GetScheduleRecords();
    std::unique_ptr<Iterator<ScheduleRecordInterface>> recordList(records->Enumerate());
    ASSERT_TRUE(recordList->Next());
    // Current is read but not taken into a unique_ptr.
    EXPECT_STREQ("n", recordList->Current()->GetName());
    EXPECT_STREQ("1.0", client->GetVersion());

    // The caller's objects go first, then the client with its schedule
    // records (the iterator over them is deleted before, as it must be).
    recordList.reset();
    keys.reset();
    group.reset();
    node.reset();
    error.reset();
    sessionNode.reset();
    session.reset();
    plugin.reset();
    // Reset last of all, once every object the client handed out is gone.
    client.reset();
}

}  // namespace
}  // namespace BackupApi
