/*
 * Tests how a Node, built from a service message plus a plug-in name and a session time, answers
 * queries and talks to the fixture's scripted service. With session time 0 the node is live: it
 * enumerates, selects and sets priority through EnumerateNodes, SelectNode and SetNodePriority.
 * With session time 5 it is a session node: it uses EnumerateSessionNodes and SelectRestoreNode,
 * works out its selection type locally and ignores SetPriority. Each test scripts replies or
 * failures with Service().Reply or Fail first, acts on the node, then reads the recorded requests
 * back through OnlyRequestOf or RequestsOf. The last two tests check the same calls made through
 * Plugin.
 */
#include "OpenBackupApi/model/Node.h"

#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/Plugin.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using modeltest::NodeMessage;

class NodeTest : public modeltest::ServiceFixture {
protected:
    // Builds a node for the "C:\Data" folder under FsBackupPlugin. The selection type is applied
    // through the setter after construction, and that setter changes only the local field without
    // calling the service.
    std::unique_ptr<Node> MakeNode(std::int64_t sessionTime, int selectionType = 0) {
        auto node = std::make_unique<Node>(Remote(), NodeMessage("Data", "C:\\Data"), "FsBackupPlugin", sessionTime);
        node->SetSelectionType(selectionType);
        return node;
    }

    // The names of the nodes an iterator holds, taking (and deleting) each.
    static std::vector<std::string> TakeNames(Iterator<NodeInterface>* children, std::int64_t* lastSessionTime) {
        // The caller owns both the iterator and every node that Current() hands out, so both are
        // wrapped in unique_ptr and deleted here.
        std::unique_ptr<Iterator<NodeInterface>> owner(children);
        std::vector<std::string> names;
        while (owner->Next()) {
            std::unique_ptr<NodeInterface> child(owner->Current());
            names.push_back(child->GetName());
            // Every child must inherit the parent's plug-in name and session time. lastSessionTime
            // keeps the last child's value so the test can compare it with the parent's.
            EXPECT_STREQ("FsBackupPlugin", child->GetPluginName());
            *lastSessionTime = child->GetSessionTime();
        }
        return names;
    }
};

TEST_F(NodeTest, TakesTheMessageFieldsButPluginAndTimeFromTheCreator) {
    BackupData::Node message = NodeMessage("Reports", "\\Data\\Reports", "File");
    message.set_id(4);
    message.set_sessionid(5);
    message.set_size(600);
    message.set_sentsize(70);
    message.set_modificationtime(8);
    message.set_starttime(9);
    message.set_finishtime(10);
    message.set_selection_type(BackupData::Node::Exclusive);
    message.set_has_children(true);
    message.set_is_hidden(true);
    message.set_plugin(15);
    message.set_sessiontime(99);
    // The creator passes plug-in "FsBackupPlugin" and time 0, so the message's plugin 15 and
    // sessiontime 99 must not show through.
    const Node node(Remote(), message, "FsBackupPlugin", 0);
    // Every check reads the copy, so the copy constructor must carry each field.
    Node copy(node);
    EXPECT_STREQ("Reports", copy.GetName());
    EXPECT_STREQ("\\Data\\Reports", copy.GetPath());
    EXPECT_STREQ("File", copy.GetType());
    // Selection state is read independently of selection type: an Exclusive type still reports
    // NotSelected.
    EXPECT_STREQ("NotSelected", copy.GetSelectionState());
    EXPECT_EQ(4, copy.GetId());
    EXPECT_EQ(5, copy.GetSessionId());
    EXPECT_EQ(600, copy.GetSize());
    EXPECT_EQ(70, copy.GetSentSize());
    EXPECT_EQ(8, copy.GetModificationTime());
    EXPECT_EQ(9, copy.GetStartTime());
    EXPECT_EQ(10, copy.GetFinishTime());
    // Exclusive arrives as selection type 2.
    EXPECT_EQ(2, copy.GetSelectionType());
    EXPECT_TRUE(copy.HasChildren());
    EXPECT_TRUE(copy.IsHidden());
    EXPECT_STREQ("FsBackupPlugin", copy.GetPluginName());
    EXPECT_EQ(0, copy.GetSessionTime());
    // The priority field's default when the message lacks it.
    EXPECT_STREQ("Normal", copy.GetPriority());
    // Building and copying a node must not call the service.
    EXPECT_TRUE(Service().Calls().empty());
}

TEST_F(NodeTest, LiveNodeEnumeratesTheLiveTree) {
    BackupMessages::EnumerateNodesResponse reply;
    *reply.add_nodes() = NodeMessage("a", "C:\\Data\\a");
    *reply.add_nodes() = NodeMessage("b", "C:\\Data\\b");
    Service().Reply("EnumerateNodes", reply);

    std::int64_t childTime = -1;
    // Children of a live node carry session time 0, the same as their parent.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), TakeNames(MakeNode(0)->EnumerateChildren(), &childTime));
    EXPECT_EQ(0, childTime);

    const auto request = OnlyRequestOf<BackupMessages::EnumerateNodesRequest>("EnumerateNodes");
    // The request names the parent by its path, plug-in and type, and NodeMessage's default type
    // reaches it as "Folder".
    EXPECT_EQ("C:\\Data", request.parentpath());
    EXPECT_EQ("FsBackupPlugin", request.plugin());
    EXPECT_EQ("Folder", request.nodetype());
}

TEST_F(NodeTest, SessionNodeEnumeratesItsSessionsTree) {
    BackupMessages::EnumerateNodesResponse reply;
    *reply.add_nodes() = NodeMessage("a", "C:\\Data\\a");
    Service().Reply("EnumerateSessionNodes", reply);

    std::int64_t childTime = -1;
    EXPECT_EQ(std::vector<std::string>{"a"}, TakeNames(MakeNode(5)->EnumerateChildren(), &childTime));
    // Children of a session node inherit its time of 5.
    EXPECT_EQ(5, childTime);

    const auto request = OnlyRequestOf<BackupMessages::EnumerateSessionNodesRequest>("EnumerateSessionNodes");
    EXPECT_EQ("C:\\Data", request.parentpath());
    EXPECT_EQ("FsBackupPlugin", request.plugin());
    EXPECT_EQ("Folder", request.nodetype());
    // The session time travels in the request's time field, and it must be marked present.
    EXPECT_TRUE(request.has_time());
    EXPECT_EQ(5, request.time());
    // A session node never falls back to the live enumeration call.
    EXPECT_TRUE(RequestsOf<BackupMessages::EnumerateNodesRequest>("EnumerateNodes").empty());
}

TEST_F(NodeTest, EmptyReplyGivesAnEmptyIterator) {
    // Even with no reply scripted, enumeration returns a real iterator, never null.
    std::unique_ptr<Iterator<NodeInterface>> children(MakeNode(0)->EnumerateChildren());
    ASSERT_NE(nullptr, children);
    EXPECT_FALSE(children->Next());
    EXPECT_EQ(nullptr, children->Current());
}

// The reply's Inclusive becomes selection type 1. The node keeps the priority it asked for
// ("High") rather than the reply's "Low", and its selection state text stays unchanged.
TEST_F(NodeTest, LiveSelectSendsThePriorityAndKeepsTheServicesSelectionType) {
    BackupMessages::SelectNodeResponse reply;
    reply.set_selection_type(BackupData::Node::Inclusive);
    reply.set_priority("Low");
    Service().Reply("SelectNode", reply);

    auto node = MakeNode(0);
    // Select returns the node's selection state text.
    EXPECT_STREQ("NotSelected", node->Select(false, "High"));
    EXPECT_EQ(1, node->GetSelectionType());
    EXPECT_STREQ("NotSelected", node->GetSelectionState());
    EXPECT_STREQ("High", node->GetPriority());

    const auto request = OnlyRequestOf<BackupMessages::SelectNodeRequest>("SelectNode");
    EXPECT_EQ("C:\\Data", request.nodepath());
    EXPECT_EQ("FsBackupPlugin", request.plugin());
    EXPECT_TRUE(request.has_select());
    EXPECT_FALSE(request.select());
    EXPECT_TRUE(request.has_priority());
    EXPECT_EQ("High", request.priority());
}

TEST_F(NodeTest, LiveSelectWithoutPriorityIsRefusedBeforeAnythingIsSent) {
    auto node = MakeNode(0);
    // A null priority on a live node is rejected with this exact message before any request is
    // built, so nothing is recorded and the state stays as it was.
    testsupport::ExpectInvalidArgument([&] { node->Select(true, nullptr); },
                                       "BackupApi::Node::Select: argument 'priority' must not be null.");
    EXPECT_TRUE(Service().Calls().empty());
    EXPECT_STREQ("NotSelected", node->GetSelectionState());
}

// One row of the local selection table: the type before, the select flag, and the type expected
// after.
struct RestoreSelectCase {
    int before;
    bool select;
    int after;
};

TEST_F(NodeTest, SessionSelectWorksOutTheSelectionTypeLocally) {
    // Worked rows: selecting from 0 gives 1 and deselecting gives 2. Selecting from 1 keeps 1 and
    // deselecting gives 0. Selecting from 2 gives 0 and deselecting keeps 2. A type outside the
    // table, such as 7, is left alone either way.
    const RestoreSelectCase cases[] = {
        {0, true, 1}, {0, false, 2}, {1, true, 1}, {1, false, 0}, {2, true, 0}, {2, false, 2}, {7, true, 7}, {7, false, 7},
    };
    for (const RestoreSelectCase& c : cases) {
        auto node = MakeNode(5, c.before);
        EXPECT_STREQ(c.select ? "Selected" : "NotSelected", node->Select(c.select, nullptr));
        EXPECT_EQ(c.after, node->GetSelectionType()) << c.before << " " << c.select;
        // A session node stores the priority passed to Select, here null, which reads back as "".
        EXPECT_STREQ("", node->GetPriority());
    }
    const auto requests = RequestsOf<BackupMessages::SelectRestoreNodeRequest>("SelectRestoreNode");
    // Each of the eight selects sends one SelectRestoreNode request, even when the type does not
    // change.
    ASSERT_EQ(8u, requests.size());
    EXPECT_TRUE(requests[1].has_select());
    EXPECT_FALSE(requests[1].select());
    EXPECT_EQ("C:\\Data", requests[1].nodepath());
    EXPECT_EQ("FsBackupPlugin", requests[1].plugin());
    EXPECT_TRUE(RequestsOf<BackupMessages::SelectNodeRequest>("SelectNode").empty());
}

// Starting from Exclusive (2), one select clears to 0 and only a second select reaches Inclusive
// (1), because each select takes one step through the table.
TEST_F(NodeTest, SessionSelectTwiceFromExclusive) {
    auto node = MakeNode(5, 2);
    EXPECT_STREQ("Selected", node->Select(true, "Low"));
    EXPECT_EQ(0, node->GetSelectionType());
    EXPECT_STREQ("Low", node->GetPriority());
    node->Select(true, "Low");
    EXPECT_EQ(1, node->GetSelectionType());
}

// A null priority is sent as "Normal". Unlike Select, SetPriority keeps the priority from the
// reply ("Low").
TEST_F(NodeTest, SetPriorityOnALiveNodeAsksForNormalWithoutOne) {
    BackupMessages::SetNodePriorityResponse reply;
    reply.set_priority("Low");
    Service().Reply("SetNodePriority", reply);

    auto node = MakeNode(0);
    node->SetPriority(nullptr);
    EXPECT_STREQ("Low", node->GetPriority());
    const auto request = OnlyRequestOf<BackupMessages::SetNodePriorityRequest>("SetNodePriority");
    EXPECT_EQ("Normal", request.priority());
    EXPECT_TRUE(request.has_priority());
    EXPECT_EQ("C:\\Data", request.nodepath());
    EXPECT_EQ("FsBackupPlugin", request.plugin());
}

// A session node ignores SetPriority entirely: it makes no call and keeps its initial "Normal".
TEST_F(NodeTest, SetPriorityOnASessionNodeDoesNothing) {
    auto node = MakeNode(5);
    node->SetPriority("High");
    EXPECT_STREQ("Normal", node->GetPriority());
    EXPECT_TRUE(Service().Calls().empty());
}

// Each scripted failure makes the call throw BackupClientException carrying code 601.
TEST_F(NodeTest, FailedCallsLeaveTheNodeAsItWas) {
    Service().Fail("SelectNode", 601, 0);
    Service().Fail("SetNodePriority", 601, 0);
    Service().Fail("SelectRestoreNode", 601, 0);
    auto live = MakeNode(0);
    testsupport::ExpectThrows<BackupClientException>([&] { live->Select(true, "High"); }, 601);
    testsupport::ExpectThrows<BackupClientException>([&] { live->SetPriority("High"); }, 601);
    EXPECT_STREQ("NotSelected", live->GetSelectionState());
    EXPECT_STREQ("Normal", live->GetPriority());
    EXPECT_EQ(0, live->GetSelectionType());
    auto stored = MakeNode(5);
    // The session node sends SelectRestoreNode before changing its type, so a failed call leaves
    // type 0 in place.
    testsupport::ExpectThrows<BackupClientException>([&] { stored->Select(true, "High"); }, 601);
    EXPECT_EQ(0, stored->GetSelectionType());
    EXPECT_STREQ("NotSelected", stored->GetSelectionState());
}

TEST_F(NodeTest, SettersChangeOnlyTheLocalField) {
    auto node = MakeNode(0);
    node->SetSessionTime(12);
    node->SetPluginName("MySqlBackupPlugin");
    node->SetSelectionType(2);
    EXPECT_EQ(12, node->GetSessionTime());
    EXPECT_STREQ("MySqlBackupPlugin", node->GetPluginName());
    EXPECT_EQ(2, node->GetSelectionType());
    // A null plug-in name is rejected, and the previous name survives.
    testsupport::ExpectInvalidArgument([&] { node->SetPluginName(nullptr); });
    EXPECT_STREQ("MySqlBackupPlugin", node->GetPluginName());
    EXPECT_TRUE(Service().Calls().empty());
}

// The root node takes the Plugin's own name and session time 0, so the reply's plugin 15 and
// sessiontime 77 are ignored.
TEST_F(NodeTest, PluginRootNodeIsLiveAndThePluginsWhateverTheReplySays) {
    BackupMessages::GetRootNodeResponse reply;
    *reply.mutable_node() = NodeMessage("Root", "\\", "FsRoot");
    reply.mutable_node()->set_plugin(15);
    reply.mutable_node()->set_sessiontime(77);
    Service().Reply("GetRootNode", reply);

    Plugin plugin(Remote(), "FsBackupPlugin");
    EXPECT_STREQ("FsBackupPlugin", plugin.GetName());
    std::unique_ptr<NodeInterface> root(plugin.GetRootNode());
    EXPECT_STREQ("Root", root->GetName());
    EXPECT_STREQ("FsBackupPlugin", root->GetPluginName());
    EXPECT_EQ(0, root->GetSessionTime());
    EXPECT_EQ("FsBackupPlugin", OnlyRequestOf<BackupMessages::GetRootNodeRequest>("GetRootNode").plugin());
}

TEST_F(NodeTest, PluginSelectNodeSendsNoPriority) {
    BackupMessages::SelectNodeResponse reply;
    reply.set_selection_type(BackupData::Node::None);
    reply.set_priority("Normal");
    Service().Reply("SelectNode", reply);
    Plugin plugin(Remote(), "MsSqlBackupPlugin");
    // Plugin::SelectNode leaves the priority field unset, unlike a live Node's Select.
    plugin.SelectNode("\\Server\\Db", false);
    plugin.ClearRestoreSelection();
    const auto request = OnlyRequestOf<BackupMessages::SelectNodeRequest>("SelectNode");
    EXPECT_EQ("\\Server\\Db", request.nodepath());
    EXPECT_EQ("MsSqlBackupPlugin", request.plugin());
    EXPECT_TRUE(request.has_select());
    EXPECT_FALSE(request.select());
    EXPECT_FALSE(request.has_priority());
    // Methods() lists the service calls in the order they were made.
    EXPECT_EQ((std::vector<std::string>{"SelectNode", "ClearRestoreSelection"}), Service().Methods());

    testsupport::ExpectInvalidArgument([&] { plugin.SelectNode(nullptr, true); },
                                       "BackupApi::Plugin::SelectNode: argument 'nodePath' must not be null.");
    // The null nodePath is refused before sending, so the call count stays at 2.
    EXPECT_EQ(2u, Service().Calls().size());
}

}  // namespace
}  // namespace BackupApi
