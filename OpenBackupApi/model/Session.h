#pragma once
// A session: the client's read-only view of one backup, restore, cleaning or
// check run of the service, as the client's session enumerations hand it
// out. It holds the session's type and state as the service's texts, whether
// it succeeded, its plug-in, its statistics, id and flags, and, for a
// finished session, the root node of what it stored.
//
// A session never changes after construction and calls nothing itself; its
// remote call is only handed to the node. Its node lives as long as the
// session and is handed out only as a copy (GetNode), which the caller owns.
// Texts returned as character pointers belong to the session. It must not be
// used after the client that made it is destroyed. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/SessionStatistics.h"

namespace BackupData {
class Session;
}

namespace BackupApi {

class Node;
class NodeInterface;

class SessionInterface {
public:
    // The session state name ("InProcess", "Completed", ...).
    virtual const char* GetState() = 0;
    virtual bool IsSuccessful() = 0;
    // The session type name ("Backup", ...).
    virtual const char* GetType() = 0;
    virtual const char* GetPluginName() = 0;
    // A new copy of the session's node, or null when it has none; the caller
    // owns it.
    virtual NodeInterface* GetNode() = 0;
    // A copy of the statistics.
    virtual SessionStatistics GetStatistics() = 0;
    virtual std::int32_t GetId() = 0;
    virtual std::int32_t GetFlags() = 0;
    virtual ~SessionInterface() {}
};

class Session : public SessionInterface {
public:
    // From the service's record. Absent parts read as the schema's defaults.
    // A session whose statistics' finish time is 1 or more gets a session
    // node at that time, of the session's plug-in.
    Session(const RemoteCall& remoteCall, const BackupData::Session& message);
    // A placeholder of type `type` (must not be null): state "Undefined", no
    // plug-in, not successful, no node, statistics of zeros with node status
    // "Undefined", id -1, flags 0.
    Session(const RemoteCall& remoteCall, const char* type);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() override;

    const char* GetState() override { return state_.c_str(); }
    bool IsSuccessful() override { return isSuccessful_; }
    const char* GetType() override { return type_.c_str(); }
    const char* GetPluginName() override { return pluginName_.c_str(); }
    NodeInterface* GetNode() override;
    SessionStatistics GetStatistics() override { return statistics_; }
    std::int32_t GetId() override { return id_; }
    std::int32_t GetFlags() override { return flags_; }

private:
    RemoteCall remoteCall_;
    std::int32_t id_;
    std::int32_t flags_;
    std::string type_;
    std::string state_;
    bool isSuccessful_;
    std::string pluginName_;
    std::shared_ptr<Node> node_;
    SessionStatistics statistics_;
};

}  // namespace BackupApi
