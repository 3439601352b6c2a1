#pragma once
// A node: one element of a backup plug-in's tree (a root, a folder, a file,
// a database), either as it is on the machine now (a live node, session time
// 0 or less) or as a backup session stored it (a session node, session time
// above 0).
//
// A node talks to the service itself through its own copy of the client's
// RemoteCall: it enumerates its children, selects itself and sets its
// priority. It is never refreshed; only Select, SetPriority and the three
// setters change it after construction. It must not be used after the client
// that made it is destroyed.
//
// Ownership: what EnumerateChildren returns is new and the caller's (an
// owning iterator). Texts returned as character pointers belong to the node
// and stay valid until that field changes or the node is deleted. One thread
// at a time.
//
// Failures: a failed call raises BackupClientException and leaves the node as
// it was. A text argument that must not be null and is null raises
// InvalidArgumentException (105) before anything is sent.

#include <cstdint>
#include <string>

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/Iterator.h"

namespace BackupData {
class Node;
}

namespace BackupApi {

class NodeInterface {
public:
    // A new owning iterator of the children, in the order of the reply: a
    // live node asks for the live tree, a session node for its session's.
    virtual Iterator<NodeInterface>* EnumerateChildren() = 0;
    virtual const char* GetSelectionState() = 0;
    // Selects (true) or deselects the node; returns the new selection state,
    // "Selected" or "NotSelected". A live node needs a priority.
    virtual const char* Select(bool select, const char* priority) = 0;
    // Live nodes only (a session node ignores it); null asks for "Normal".
    virtual void SetPriority(const char* priority) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetPath() = 0;
    virtual std::int32_t GetId() = 0;
    virtual const char* GetPluginName() = 0;
    virtual const char* GetType() = 0;
    virtual std::int32_t GetSessionId() = 0;
    virtual std::int64_t GetModificationTime() = 0;
    virtual std::int64_t GetStartTime() = 0;
    virtual std::int64_t GetFinishTime() = 0;
    virtual std::int64_t GetSessionTime() = 0;
    virtual std::int64_t GetSize() = 0;
    virtual std::int64_t GetSentSize() = 0;
    virtual const char* GetPriority() = 0;
    // 0 None, 1 Inclusive, 2 Exclusive.
    virtual std::int32_t GetSelectionType() = 0;
    virtual bool HasChildren() = 0;
    virtual bool IsHidden() = 0;
    // The setters change the local field only and send nothing.
    virtual void SetSessionTime(std::int64_t time) = 0;
    virtual void SetPluginName(const char* name) = 0;
    virtual void SetSelectionType(std::int32_t type) = 0;
    virtual ~NodeInterface() {}
};

class Node : public NodeInterface {
public:
    // The node's fields from `message`; the plug-in name and the session time
    // always come from the creator, never from the message. `pluginName` must
    // not be null.
    Node(const RemoteCall& remoteCall, const BackupData::Node& message, const char* pluginName,
         std::int64_t sessionTime);
    // Copies every field, the remote call included.
    Node(const Node& other) = default;
    Node& operator=(const Node&) = delete;
    ~Node() override;

    Iterator<NodeInterface>* EnumerateChildren() override;
    const char* GetSelectionState() override { return selectionState_.c_str(); }
    const char* Select(bool select, const char* priority) override;
    void SetPriority(const char* priority) override;
    const char* GetName() override { return name_.c_str(); }
    const char* GetPath() override { return path_.c_str(); }
    std::int32_t GetId() override { return id_; }
    const char* GetPluginName() override { return pluginName_.c_str(); }
    const char* GetType() override { return type_.c_str(); }
    std::int32_t GetSessionId() override { return sessionId_; }
    std::int64_t GetModificationTime() override { return modificationTime_; }
    std::int64_t GetStartTime() override { return startTime_; }
    std::int64_t GetFinishTime() override { return finishTime_; }
    std::int64_t GetSessionTime() override { return sessionTime_; }
    std::int64_t GetSize() override { return size_; }
    std::int64_t GetSentSize() override { return sentSize_; }
    const char* GetPriority() override { return priority_.c_str(); }
    std::int32_t GetSelectionType() override { return selectionType_; }
    bool HasChildren() override { return hasChildren_; }
    bool IsHidden() override { return isHidden_; }
    void SetSessionTime(std::int64_t time) override { sessionTime_ = time; }
    void SetPluginName(const char* name) override;
    void SetSelectionType(std::int32_t type) override { selectionType_ = type; }

private:
    bool IsLive() const { return sessionTime_ <= 0; }

    RemoteCall remoteCall_;
    std::string type_;
    std::string name_;
    std::string path_;
    std::int32_t id_;
    std::int32_t sessionId_;
    std::int64_t size_;
    std::int64_t sentSize_;
    std::int64_t modificationTime_;
    std::int64_t startTime_;
    std::int64_t finishTime_;
    std::string selectionState_;
    std::string pluginName_;
    std::string priority_;
    std::int64_t sessionTime_;
    std::int32_t selectionType_;
    bool hasChildren_;
    bool isHidden_;
};

}  // namespace BackupApi
