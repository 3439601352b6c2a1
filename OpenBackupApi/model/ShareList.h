#pragma once
// ShareList: the client's manager of the service's network shares (each a
// path, which is also its key, and the account that reaches it;
// NetworkShareInfo.h). It adds, removes, modifies and lists shares and asks
// whether one can be reached. Every operation is exactly one call of the
// service; nothing is kept locally.
//
// Ownership: the client makes the manager on the first GetShares, returns
// the same object on every later call and deletes it with itself; the caller
// never deletes it. The manager copies the client's RemoteCall and must not
// be used after the client is gone. Enumerators (std::unique_ptr, the
// caller's), records and check results hold no link to the manager and may
// outlive it. One thread at a time, that of the client.
//
// Failures: whatever the remote call raises passes unchanged
// (BackupClientException: 400 unreachable, 102 protocol, else the service's
// own code); a failed Enumerate makes no enumerator. Check raises nothing of
// its own: an unreachable share is a result with available false. Passwords
// travel as the contract's plain fields and are never logged.

#include <memory>
#include <string>

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/NetworkShareInfo.h"
#include "OpenBackupApi/model/RecordEnumerator.h"
#include "OpenBackupApi/model/ShareCheckResult.h"

namespace BackupApi {

// Takes the shares of one enumeration in reply order (both flags of a
// record included).
class NetworkShareEnumerator : public RecordEnumeratorInterface<NetworkShareInfo> {};

class ShareList {
public:
    // Adds the share; every field is sent, `available` too (false as a
    // present false); the second flag never is.
    virtual void Add(const NetworkShareInfo& share) = 0;
    virtual void Remove(const std::string& path) = 0;
    // Replaces the share at `oldPath` with the record.
    virtual void Modify(const std::string& oldPath, const NetworkShareInfo& share) = 0;
    // The service's list as it is now; a share sent without `available`
    // reads as not available.
    virtual std::unique_ptr<NetworkShareEnumerator> Enumerate() = 0;
    // Whether the service can reach the share at `path`.
    virtual ShareCheckResult Check(const std::string& path) = 0;
    virtual ~ShareList() {}
};

// The manager backed by the service.
class ServiceShareList : public ShareList {
public:
    explicit ServiceShareList(const RemoteCall& remoteCall);
    ServiceShareList(const ServiceShareList&) = delete;
    ServiceShareList& operator=(const ServiceShareList&) = delete;
    ~ServiceShareList() override;

    void Add(const NetworkShareInfo& share) override;
    void Remove(const std::string& path) override;
    void Modify(const std::string& oldPath, const NetworkShareInfo& share) override;
    std::unique_ptr<NetworkShareEnumerator> Enumerate() override;
    ShareCheckResult Check(const std::string& path) override;

private:
    RemoteCall remoteCall_;
};

}  // namespace BackupApi
