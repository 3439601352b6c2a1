/*
 * Implements a node of a plug-in's tree that the client browses either live or within a backup
 * session. The node keeps a copy of its reply record and a RemoteCall, and each operation picks
 * the live or the session service call by IsLive(). Children are built as new Nodes sharing the
 * same RemoteCall and plug-in name. Selection and priority calls update the cached fields only
 * after the service has answered.
 */
#include "OpenBackupApi/model/Node.h"

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/model/IteratorOf.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

constexpr const char* kSelected = "Selected";
constexpr const char* kNotSelected = "NotSelected";
constexpr const char* kNormalPriority = "Normal";

// Selection types of BackupData.Node.SelectionType.
enum : std::int32_t { kNone = 0, kInclusive = 1, kExclusive = 2 };

// The selection type of a session node after selecting (true) or deselecting
// it locally: selecting undoes an exclusion before it includes, deselecting
// undoes an inclusion before it excludes. Values outside the enumeration
// stay as they are.
std::int32_t RestoreSelectionAfter(std::int32_t before, bool select) {
    // For example an excluded node that is selected becomes kNone, and selecting it once more
    // makes it kInclusive.
    switch (before) {
    case kNone:
        return select ? kInclusive : kExclusive;
    case kInclusive:
        return select ? kInclusive : kNone;
    case kExclusive:
        return select ? kNone : kExclusive;
    default:
        return before;
    }
}

}  // namespace

// Every field comes from the message except the session time, which the caller supplies, and the
// plug-in name, which must be non-null or the constructor throws.
Node::Node(const RemoteCall& remoteCall, const BackupData::Node& message, const char* pluginName,
           std::int64_t sessionTime)
    : remoteCall_(remoteCall),
      type_(message.type()),
      name_(message.name()),
      path_(message.path()),
      id_(message.id()),
      sessionId_(message.sessionid()),
      size_(message.size()),
      sentSize_(message.sentsize()),
      modificationTime_(message.modificationtime()),
      startTime_(message.starttime()),
      finishTime_(message.finishtime()),
      selectionState_(message.selectionstate()),
      pluginName_(RequireText(pluginName, "BackupApi::Node::Node", "pluginName")),
      priority_(message.priority()),
      sessionTime_(sessionTime),
      selectionType_(message.selection_type()),
      hasChildren_(message.has_children()),
      isHidden_(message.is_hidden()) {}

Node::~Node() = default;

Iterator<NodeInterface>* Node::EnumerateChildren() {
    BackupMessages::EnumerateNodesResponse response;
    if (IsLive()) {
        BackupMessages::EnumerateNodesRequest request;
        request.set_parentpath(path_);
        request.set_plugin(pluginName_);
        request.set_nodetype(type_);
        response = remoteCall_.Call(&Services::EnumerateNodes, request);
    } else {
        BackupMessages::EnumerateSessionNodesRequest request;
        request.set_parentpath(path_);
        request.set_plugin(pluginName_);
        request.set_nodetype(type_);
        request.set_time(sessionTime_);
        response = remoteCall_.Call(&Services::EnumerateSessionNodes, request);
    }
    // A live node's children are live; a session node's belong to its session.
    const std::int64_t childTime = IsLive() ? 0 : sessionTime_;
    // Each child gets this node's plug-in name and the time chosen above.
    return OwningIteratorOf<NodeInterface>(response.nodes(), [this, childTime](const BackupData::Node& child) {
        return std::make_unique<Node>(remoteCall_, child, pluginName_.c_str(), childTime);
    });
}

const char* Node::Select(bool select, const char* priority) {
    std::int32_t selectionType = selectionType_;
    if (IsLive()) {
        // Only the live call needs a priority; a null one throws here before any request is sent.
        RequireText(priority, "BackupApi::Node::Select", "priority");
        BackupMessages::SelectNodeRequest request;
        request.set_nodepath(path_);
        request.set_plugin(pluginName_);
        request.set_select(select);
        request.set_priority(priority);
        const auto response = remoteCall_.Call(&Services::SelectNode, request);
        // The live selection type is whatever the service reports; the session call returns none,
        // so that path derives it with RestoreSelectionAfter.
        selectionType = response.selection_type();
    } else {
        BackupMessages::SelectRestoreNodeRequest request;
        request.set_nodepath(path_);
        request.set_plugin(pluginName_);
        request.set_select(select);
        remoteCall_.Call(&Services::SelectRestoreNode, request);
        selectionType = RestoreSelectionAfter(selectionType_, select);
    }
    // The fields change only once the call has succeeded.
    selectionType_ = selectionType;
    selectionState_ = select ? kSelected : kNotSelected;
    // A session node may be selected with a null priority, which is stored as an empty text.
    priority_ = priority != nullptr ? priority : "";
    // The pointer stays valid until the next Select or the node's deletion.
    return selectionState_.c_str();
}

void Node::SetPriority(const char* priority) {
    // On a session node the call does nothing and sends nothing.
    if (!IsLive()) return;
    BackupMessages::SetNodePriorityRequest request;
    request.set_nodepath(path_);
    request.set_plugin(pluginName_);
    request.set_priority(priority != nullptr ? priority : kNormalPriority);
    const auto response = remoteCall_.Call(&Services::SetNodePriority, request);
    // The stored priority is the one the service returns, not the argument; a null argument is
    // sent as "Normal".
    priority_ = response.priority();
}

// Changes only the name used by later calls and new children; nothing is sent.
void Node::SetPluginName(const char* name) {
    pluginName_ = RequireText(name, "BackupApi::Node::SetPluginName", "name");
}

}  // namespace BackupApi
