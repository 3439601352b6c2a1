#pragma once
// The shape shared by the MySQL, Oracle and VMware server registries
// (MySqlServers.h, OracleServers.h, VMWareServers.h): a manager of one list
// of the service's server records, which adds, removes (by name), modifies
// (by old name) and enumerates records. Every operation is exactly one call
// of the service; nothing is kept locally, so every Enumerate asks the
// service again.
//
// Ownership: the client makes each registry on its first request, returns
// the same object on every later one and deletes it with itself; the caller
// never deletes it. A registry copies the client's RemoteCall and must not
// be used after the client is gone. An enumerator belongs to the caller
// (std::unique_ptr) and, like the records, may outlive the registry and the
// client. One thread at a time, that of the client.
//
// Failures: whatever the remote call raises passes unchanged
// (BackupClientException: 400 unreachable, 102 protocol, else the service's
// own code); a failed Enumerate makes no enumerator. Records hold passwords,
// which travel as the contract's plain fields and are never logged.

#include <memory>
#include <string>

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/RecordEnumerator.h"

namespace BackupApi {

template <class RecordType, class EnumeratorType>
class ServerRegistryInterface {
public:
    using Record = RecordType;
    using Enumerator = EnumeratorType;

    // Adds the server; every field of the record is sent.
    virtual void Add(const Record& server) = 0;
    // Removes the server of this name (sent as given).
    virtual void Remove(const std::string& name) = 0;
    // Replaces the server named `oldName` with the record.
    virtual void Modify(const std::string& oldName, const Record& server) = 0;
    // The service's list as it is now, in reply order.
    virtual std::unique_ptr<Enumerator> Enumerate() = 0;
    virtual ~ServerRegistryInterface() {}
};

// The registry `Manager` (MySqlServers, OracleServers or VMWareServers)
// backed by the service. Its operations are compiled once per kind, beside
// the kind's message types (ServerRegistryCalls.h).
template <class Manager>
class ServiceServerRegistry : public Manager {
public:
    using Record = typename Manager::Record;
    using Enumerator = typename Manager::Enumerator;

    explicit ServiceServerRegistry(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}
    ServiceServerRegistry(const ServiceServerRegistry&) = delete;
    ServiceServerRegistry& operator=(const ServiceServerRegistry&) = delete;

    void Add(const Record& server) override;
    void Remove(const std::string& name) override;
    void Modify(const std::string& oldName, const Record& server) override;
    std::unique_ptr<Enumerator> Enumerate() override;

private:
    RemoteCall remoteCall_;
};

}  // namespace BackupApi
