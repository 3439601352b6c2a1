/*
 * Tests that a Session built from a session message exposes its fields and a copy of its
 * statistics, and gives out a node only when the session has finished. Each GetNode call makes a
 * separate node that the caller owns; the node uses the session's plug-in and finish time and asks
 * the scripted service for its children at that time. SessionMessage fills every field with a
 * distinct number, so a field read from the wrong place would show. The file also covers the
 * placeholder constructor that takes only a type, the defaults of SessionStatistics, and
 * SessionError, which keeps the low 32 bits of a 64-bit code.
 */
#include "OpenBackupApi/model/Session.h"

#include <cstdint>
#include <memory>

#include "OpenBackupApi/model/Node.h"
#include "OpenBackupApi/model/SessionError.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using modeltest::NodeMessage;

// The statistics use the distinct values 1 through 10 so that swapped fields show. The node's own
// plug-in 15 and session time 1234 differ from the session's values, and the test shows the node
// ignores them. Only the finish time is a parameter, since it decides whether there is a node.
BackupData::Session SessionMessage(std::int64_t finishTime) {
    BackupData::Session message;
    message.set_pluginname("FsBackupPlugin");
    message.set_sessiontype("Backup");
    message.set_sessionstate("Completed");
    message.set_issuccessfully(true);
    message.set_id(31);
    message.set_flags(6);
    *message.mutable_node() = NodeMessage("Root", "\\", "FsRoot");
    message.mutable_node()->set_plugin(15);
    message.mutable_node()->set_sessiontime(1234);
    BackupData::Statistics* statistics = message.mutable_statistics();
    statistics->mutable_selected()->set_count(1);
    statistics->mutable_selected()->set_size(2);
    statistics->mutable_changed()->set_count(3);
    statistics->mutable_changed()->set_size(4);
    statistics->mutable_processed()->set_count(5);
    statistics->mutable_processed()->set_size(6);
    statistics->mutable_sent()->set_count(7);
    statistics->mutable_sent()->set_size(8);
    statistics->set_starttime(100);
    statistics->set_finishtime(finishTime);
    statistics->set_errorscount(9);
    statistics->set_removedfilescount(10);
    statistics->set_nodestatus("Ok");
    return message;
}

void ExpectTotals(const SessionStatistics::Totals& totals, std::int64_t count, std::int64_t size) {
    EXPECT_EQ(count, totals.count);
    EXPECT_EQ(size, totals.size);
}

using SessionTest = modeltest::ServiceFixture;

TEST_F(SessionTest, TakesTheMessageFields) {
    // Remote() shares the fixture client's remote call, so any request the session makes reaches
    // the scripted service.
    Session session(Remote(), SessionMessage(200));
    EXPECT_STREQ("Completed", session.GetState());
    EXPECT_STREQ("Backup", session.GetType());
    EXPECT_STREQ("FsBackupPlugin", session.GetPluginName());
    EXPECT_TRUE(session.IsSuccessful());
    EXPECT_EQ(31, session.GetId());
    EXPECT_EQ(6, session.GetFlags());
    // GetStatistics returns a value; a later test shows that changing it leaves the session alone.
    const SessionStatistics statistics = session.GetStatistics();
    ExpectTotals(statistics.selected, 1, 2);
    ExpectTotals(statistics.changed, 3, 4);
    ExpectTotals(statistics.processed, 5, 6);
    ExpectTotals(statistics.sent, 7, 8);
    EXPECT_EQ(100, statistics.startTime);
    EXPECT_EQ(200, statistics.finishTime);
    EXPECT_EQ(9, statistics.errorsCount);
    EXPECT_EQ(10, statistics.removedFilesCount);
    EXPECT_EQ("Ok", statistics.nodeStatus);
}

TEST_F(SessionTest, UnfinishedSessionHasNoNode) {
    // A finish time of 0 means the session has not finished, so GetNode returns null.
    Session session(Remote(), SessionMessage(0));
    EXPECT_EQ(nullptr, session.GetNode());
}

TEST_F(SessionTest, FinishedSessionsNodeIsASessionNodeAtTheFinishTime) {
    // 1 is the smallest finish time for which a node is given out.
    Session session(Remote(), SessionMessage(1));
    std::unique_ptr<NodeInterface> first(session.GetNode());
    // Each GetNode returns a new object that the caller must delete, hence the unique_ptr and the
    // distinct addresses.
    std::unique_ptr<NodeInterface> second(session.GetNode());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first.get(), second.get());
    // The session's plug-in and finish time, whatever the node message says.
    EXPECT_EQ(1, first->GetSessionTime());
    EXPECT_STREQ("FsBackupPlugin", first->GetPluginName());
    EXPECT_STREQ("Root", first->GetName());
    EXPECT_STREQ(first->GetPath(), second->GetPath());

    // Deleting one copy leaves the other and the session whole; a copy's
    // changes stay its own.
    first->SetSelectionType(2);
    first.reset();
    // The second copy still has selection type 0, so the change made to the first copy and its
    // deletion did not reach it.
    EXPECT_EQ(0, second->GetSelectionType());
    std::unique_ptr<NodeInterface> third(session.GetNode());
    EXPECT_EQ(0, third->GetSelectionType());

    // Its children are the session's: asked for at the finish time.
    Service().Reply("EnumerateSessionNodes", BackupMessages::EnumerateNodesResponse());
    // EnumerateChildren returns an iterator that the caller deletes; only the request it sends
    // matters here.
    delete third->EnumerateChildren();
    // The request carries the session's finish time 1, not the 1234 set in the node message.
    EXPECT_EQ(1, OnlyRequestOf<BackupMessages::EnumerateSessionNodesRequest>("EnumerateSessionNodes").time());
}

TEST_F(SessionTest, MissingStatisticsReadAsZerosAndNoNode) {
    BackupData::Session message = SessionMessage(5);
    // Without statistics every value reads as zero, and a finish time of zero gives no node, even
    // though the message was built with finish time 5.
    message.clear_statistics();
    Session session(Remote(), message);
    const SessionStatistics statistics = session.GetStatistics();
    ExpectTotals(statistics.selected, 0, 0);
    ExpectTotals(statistics.changed, 0, 0);
    ExpectTotals(statistics.processed, 0, 0);
    ExpectTotals(statistics.sent, 0, 0);
    EXPECT_EQ(0, statistics.startTime);
    EXPECT_EQ(0, statistics.finishTime);
    EXPECT_EQ(0, statistics.errorsCount);
    EXPECT_EQ(0, statistics.removedFilesCount);
    EXPECT_EQ("", statistics.nodeStatus);
    EXPECT_EQ(nullptr, session.GetNode());
}

TEST_F(SessionTest, StatisticsAreACopy) {
    Session session(Remote(), SessionMessage(0));
    // Changing the copy must leave what the session returns unchanged.
    SessionStatistics statistics = session.GetStatistics();
    statistics.selected.count = 999;
    statistics.nodeStatus = "changed";
    EXPECT_EQ(1, session.GetStatistics().selected.count);
    EXPECT_EQ("Ok", session.GetStatistics().nodeStatus);
}

TEST_F(SessionTest, PlaceholderSession) {
    // The placeholder is built from a type text alone and reads as undefined: id -1, state and
    // node status "Undefined", start and finish time 0.
    Session session(Remote(), "Backup");
    EXPECT_STREQ("Backup", session.GetType());
    EXPECT_STREQ("Undefined", session.GetState());
    EXPECT_STREQ("", session.GetPluginName());
    EXPECT_FALSE(session.IsSuccessful());
    EXPECT_EQ(-1, session.GetId());
    EXPECT_EQ(0, session.GetFlags());
    EXPECT_EQ(nullptr, session.GetNode());
    const SessionStatistics statistics = session.GetStatistics();
    ExpectTotals(statistics.selected, 0, 0);
    ExpectTotals(statistics.sent, 0, 0);
    EXPECT_EQ(0, statistics.startTime);
    EXPECT_EQ(0, statistics.finishTime);
    EXPECT_EQ("Undefined", statistics.nodeStatus);
    // A null type text is refused with an invalid-argument error.
    testsupport::ExpectInvalidArgument([&] { Session(Remote(), static_cast<const char*>(nullptr)); });
}

TEST(SessionStatisticsTest, DefaultsMeanNotReported) {
    // A default-constructed SessionStatistics uses -1 for values not reported, unlike the zeros
    // read from a session message that has no statistics.
    const SessionStatistics statistics;
    ExpectTotals(statistics.selected, -1, -1);
    ExpectTotals(statistics.changed, -1, -1);
    ExpectTotals(statistics.processed, -1, -1);
    ExpectTotals(statistics.sent, -1, -1);
    EXPECT_EQ(-1, statistics.startTime);
    EXPECT_EQ(-1, statistics.finishTime);
    EXPECT_TRUE(statistics.nodeStatus.empty());
}

TEST(SessionErrorTest, KeepsTheTextsAndTheLow32BitsOfTheCode) {
    struct Case {
        std::int64_t code;
        std::int32_t kept;
    };
    // The low 32 bits are read as signed: 2^32+5 keeps 5, 0xFFFFFFFF becomes -1, and 0x80000000
    // becomes INT32_MIN.
    const Case cases[] = {{5, 5}, {(std::int64_t{1} << 32) + 5, 5}, {-1, -1}, {0xFFFFFFFFLL, -1}, {0x80000000LL, INT32_MIN}};
    for (const Case& c : cases) {
        BackupData::SessionError message;
        message.set_time(1700000000);
        // A path containing a backslash and CR LF must be kept as it is.
        message.set_path("C:\\a \r\nb");
        message.set_content("Access denied");
        message.set_code(c.code);
        message.set_session(3);
        const SessionError error(message);
        EXPECT_EQ(c.kept, error.code) << c.code;
        EXPECT_EQ(1700000000, error.time);
        EXPECT_EQ("C:\\a \r\nb", error.path);
        EXPECT_EQ("Access denied", error.content);
    }
}

}  // namespace
}  // namespace BackupApi
