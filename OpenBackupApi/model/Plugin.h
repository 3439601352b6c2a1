#pragma once
// A plug-in: the client's handle on one backup plug-in of the service (the
// file-system plug-in, the MS SQL plug-in and so on), known by its name.
//
// A plug-in talks to the service itself through its own copy of the client's
// RemoteCall and must not be used after that client is destroyed. What
// GetRootNode returns is new and the caller's; GetName's text belongs to the
// plug-in. A failed call raises BackupClientException; a null text argument
// that must be given raises InvalidArgumentException (105) before anything is
// sent. One thread at a time.

#include <string>

#include "OpenBackupApi/RemoteCall.h"

namespace BackupApi {

class NodeInterface;

class PluginInterface {
public:
    virtual const char* GetName() = 0;
    // A new live node (session time 0) of this plug-in: the tree's root.
    virtual NodeInterface* GetRootNode() = 0;
    virtual void ClearRestoreSelection() = 0;
    // Selects or deselects the node at `nodePath` with the service's default
    // priority.
    virtual void SelectNode(const char* nodePath, bool select) = 0;
    virtual ~PluginInterface() {}
};

class Plugin : public PluginInterface {
public:
    Plugin(const RemoteCall& remoteCall, std::string name);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin() override;

    const char* GetName() override { return name_.c_str(); }
    NodeInterface* GetRootNode() override;
    void ClearRestoreSelection() override;
    void SelectNode(const char* nodePath, bool select) override;

private:
    RemoteCall remoteCall_;
    std::string name_;
};

}  // namespace BackupApi
