#include "OpenBackupApi/model/Plugin.h"

#include <utility>

#include "Messages.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/model/Node.h"

namespace BackupApi {
namespace {
using Services = BackupServices::CommunicationService;
}  // namespace

Plugin::Plugin(const RemoteCall& remoteCall, std::string name) : remoteCall_(remoteCall), name_(std::move(name)) {}

Plugin::~Plugin() = default;

NodeInterface* Plugin::GetRootNode() {
    BackupMessages::GetRootNodeRequest request;
    request.set_plugin(name_);
    BackupMessages::GetRootNodeResponse response;
    remoteCall_.CallMethod(&Services::GetRootNode, &request, &response);
    // The root is live and this plug-in's, whatever the reply's node says.
    return new Node(remoteCall_, response.node(), name_.c_str(), 0);
}

void Plugin::ClearRestoreSelection() {
    BackupMessages::EmptyRequest request;
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::ClearRestoreSelection, &request, &response);
}

void Plugin::SelectNode(const char* nodePath, bool select) {
    BackupMessages::SelectNodeRequest request;
    request.set_nodepath(RequireText(nodePath, "BackupApi::Plugin::SelectNode", "nodePath"));
    request.set_plugin(name_);
    request.set_select(select);
    // No priority: the service applies the field's default, "Normal".
    BackupMessages::SelectNodeResponse response;
    remoteCall_.CallMethod(&Services::SelectNode, &request, &response);
}

}  // namespace BackupApi
