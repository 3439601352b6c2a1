// The enumerations of BackupClient: one remote call each, the whole list in
// one reply, handed to the caller as a new owning iterator of client objects
// in the order of the reply. A failed call, or a failure while the items are
// made, returns no iterator and leaves nothing behind.

#include <string>

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/NameTables.h"
#include "OpenBackupApi/model/Node.h"
#include "OpenBackupApi/model/IteratorOf.h"
#include "OpenBackupApi/model/Plugin.h"
#include "OpenBackupApi/model/Session.h"
#include "OpenBackupApi/model/SessionError.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

// Calls a method that answers with nodes of no particular plug-in or
// session: each node gets an empty plug-in name and session time 0.
template <class Request>
Iterator<NodeInterface>* PlainNodesFrom(const RemoteCall& remoteCall,
                                        RemoteCall::Method<Request, BackupMessages::EnumerateNodesResponse> method,
                                        const Request& request) {
    const auto response = remoteCall.Call(method, request);
    return OwningIteratorOf<NodeInterface>(response.nodes(), [&remoteCall](const BackupData::Node& node) {
        return new Node(remoteCall, node, "", 0);
    });
}

// The request of both session enumerations: the plug-in's name when one is
// given, else no plug-in (every plug-in's sessions); never a range.
BackupMessages::EnumerateSessionsRequest SessionsRequestFor(PluginInterface* plugin) {
    BackupMessages::EnumerateSessionsRequest request;
    if (plugin != nullptr) request.set_plugin(plugin->GetName());
    return request;
}

Iterator<SessionInterface>* SessionsOf(const RemoteCall& remoteCall,
                                       const BackupMessages::EnumerateSessionsResponse& response) {
    return OwningIteratorOf<SessionInterface>(response.sessions(), [&remoteCall](const BackupData::Session& session) {
        return new Session(remoteCall, session);
    });
}

}  // namespace

Iterator<PluginInterface>* BackupClient::EnumeratePlugins() {
    const RemoteCall remoteCall = GetRemoteCall();
    const auto response = remoteCall.Call(&Services::EnumeratePlugins);
    return OwningIteratorOf<PluginInterface>(response.plugins(), [&remoteCall](const std::string& name) {
        return new Plugin(remoteCall, name);
    });
}

Iterator<SessionInterface>* BackupClient::EnumerateSessions(PluginInterface* plugin) {
    const BackupMessages::EnumerateSessionsRequest request = SessionsRequestFor(plugin);
    const RemoteCall remoteCall = GetRemoteCall();
    const auto response = remoteCall.Call(&Services::EnumerateSessions, request);
    return SessionsOf(remoteCall, response);
}

Iterator<SessionInterface>* BackupClient::EnumerateRecentSessions(bool& forceUpdateAllSessions,
                                                                  PluginInterface* plugin) {
    const BackupMessages::EnumerateSessionsRequest request = SessionsRequestFor(plugin);
    const RemoteCall remoteCall = GetRemoteCall();
    const auto response = remoteCall.Call(&Services::EnumerateRecentSessions, request);
    // False when the reply does not carry the flag.
    forceUpdateAllSessions = response.has_forceupdateallsessions() && response.forceupdateallsessions();
    return SessionsOf(remoteCall, response);
}

Iterator<SessionError>* BackupClient::EnumerateSessionErrors(int sessionId, std::int64_t limit) {
    BackupMessages::EnumerateSessionErrorsRequest request;
    request.set_sessionid(sessionId);
    // A range only for a positive limit, and then only its size.
    if (limit > 0) request.mutable_range()->set_size(limit);
    const auto response = GetRemoteCall().Call(&Services::EnumerateSessionErrors, request);
    return OwningIteratorOf<SessionError>(response.errors(),
                                          [](const BackupData::SessionError& error) { return new SessionError(error); });
}

Iterator<NodeInterface>* BackupClient::EnumerateFilteredNodes(const char* filter) {
    BackupMessages::EnumerateFilteredNodesRequest request;
    request.set_filter(RequireText(filter, "BackupApi::BackupClient::EnumerateFilteredNodes", "filter"));
    const RemoteCall remoteCall = GetRemoteCall();
    const auto response = remoteCall.Call(&Services::EnumerateFilteredNodes, request);
    // These nodes come from any plug-in and session: each names its own.
    return OwningIteratorOf<NodeInterface>(response.nodes(), [&remoteCall](const BackupData::Node& node) {
        return new Node(remoteCall, node, PluginName(node.plugin()).c_str(), node.sessiontime());
    });
}

Iterator<NodeInterface>* BackupClient::EnumerateBackupFiles(int session, std::int64_t begin, std::int64_t end,
                                                            bool onlyRemovedFiles) {
    BackupMessages::EnumerateBackupFilesRequest request;
    request.set_session(session);
    request.set_begin(begin);
    request.set_end(end);
    request.set_onlyremovedfiles(onlyRemovedFiles);
    return PlainNodesFrom(GetRemoteCall(), &Services::EnumerateBackupFiles, request);
}

Iterator<NodeInterface>* BackupClient::EnumerateRemovedNodes(const char* parentPath) {
    BackupMessages::EnumerateRemovedNodesRequest request;
    request.set_parentpath(RequireText(parentPath, "BackupApi::BackupClient::EnumerateRemovedNodes", "parentPath"));
    return PlainNodesFrom(GetRemoteCall(), &Services::EnumerateRemovedNodes, request);
}

Iterator<NodeInterface>* BackupClient::EnumerateFileVersions(const char* path) {
    BackupMessages::EnumerateFileVersionsRequest request;
    request.set_path(RequireText(path, "BackupApi::BackupClient::EnumerateFileVersions", "path"));
    return PlainNodesFrom(GetRemoteCall(), &Services::EnumerateFileVersions, request);
}

}  // namespace BackupApi
