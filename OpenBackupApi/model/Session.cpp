/*
 * Builds the client's read-only session objects, either from a service record or as a placeholder
 * of a given type. Anonymous helpers copy the record's statistics into a SessionStatistics. The
 * record constructor attaches a Node only when the finish time is at least 1. GetNode hands out a
 * new heap copy of that shared node, so deleting the result never touches the session's own node.
 */
#include "OpenBackupApi/model/Session.h"

#include "Data.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/model/Node.h"

namespace BackupApi {
namespace {

constexpr const char* kUndefined = "Undefined";

// Count comes before size here, matching the Totals constructor.
SessionStatistics::Totals TotalsOf(const BackupData::Statistics::Totals& totals) {
    return SessionStatistics::Totals(totals.count(), totals.size());
}

// Every field is assigned, so absent parts read as the schema's defaults, never as the -1 of a
// default-constructed SessionStatistics.
SessionStatistics StatisticsOf(const BackupData::Statistics& message) {
    SessionStatistics statistics;
    statistics.selected = TotalsOf(message.selected());
    statistics.changed = TotalsOf(message.changed());
    statistics.processed = TotalsOf(message.processed());
    statistics.sent = TotalsOf(message.sent());
    statistics.startTime = message.starttime();
    statistics.finishTime = message.finishtime();
    statistics.errorsCount = message.errorscount();
    statistics.removedFilesCount = message.removedfilescount();
    statistics.nodeStatus = message.nodestatus();
    return statistics;
}

}  // namespace

Session::Session(const RemoteCall& remoteCall, const BackupData::Session& message)
    : remoteCall_(remoteCall),
      id_(message.id()),
      flags_(message.flags()),
      type_(message.sessiontype()),
      state_(message.sessionstate()),
      isSuccessful_(message.issuccessfully()),
      pluginName_(message.pluginname()),
      statistics_(StatisticsOf(message.statistics())) {
    // A finished session's node is a session node at its finish time, so
    // that its children are the ones this session stored.
    if (statistics_.finishTime >= 1) {
        // Built in the body because it needs statistics_, which is declared after node_. A finish
        // time of 0 or below leaves node_ null, and GetNode then returns null.
        node_ = std::make_shared<Node>(remoteCall_, message.node(), pluginName_.c_str(), statistics_.finishTime);
    }
}

Session::Session(const RemoteCall& remoteCall, const char* type)
    : remoteCall_(remoteCall),
      id_(-1),
      flags_(0),
      type_(RequireText(type, "BackupApi::Session::Session", "type")),
      state_(kUndefined),
      isSuccessful_(false) {
    // Each field is set explicitly because a default SessionStatistics holds -1 throughout.
    const SessionStatistics::Totals zero(0, 0);
    statistics_.selected = zero;
    statistics_.changed = zero;
    statistics_.processed = zero;
    statistics_.sent = zero;
    statistics_.startTime = 0;
    statistics_.finishTime = 0;
    statistics_.errorsCount = 0;
    statistics_.removedFilesCount = 0;
    statistics_.nodeStatus = kUndefined;
}

Session::~Session() = default;

NodeInterface* Session::GetNode() {
    // Never the session's own node: deleting the copy leaves the session whole.
    return node_ ? new Node(*node_) : nullptr;
}

}  // namespace BackupApi
