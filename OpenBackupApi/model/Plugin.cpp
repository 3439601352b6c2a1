#include "OpenBackupApi/model/Plugin.h"

#include <utility>

#include "Messages.pb.h"
#include "Services.pb.h"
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
    const auto response = remoteCall_.Call(&Services::GetRootNode, request);
    // The root is live and this plug-in's, whatever the reply's node says.
    return new Node(remoteCall_, response.node(), name_.c_str(), 0);
}

void Plugin::ClearRestoreSelection() {
    remoteCall_.Call(&Services::ClearRestoreSelection);
}

void Plugin::SelectNode(const char* nodePath, bool select) {
    BackupMessages::SelectNodeRequest request;
    request.set_nodepath(RequireText(nodePath, "BackupApi::Plugin::SelectNode", "nodePath"));
    request.set_plugin(name_);
    request.set_select(select);
    // No priority: the service applies the field's default, "Normal".
    const auto response = remoteCall_.Call(&Services::SelectNode, request);
}

}  // namespace BackupApi
