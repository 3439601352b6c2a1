#pragma once
// The operations of ServiceServerRegistry, an implementation detail of
// MySqlServers.cpp, OracleServers.cpp and VMWareServers.cpp: each defines
// ServerRegistryTraits for its manager and instantiates the registry there,
// beside the generated message headers that the public headers keep out.
//
// Traits name, for one manager: AddRequest, RemoveRequest, ModifyRequest,
// EnumerateResponse and the service methods kAdd, kRemove, kModify,
// kEnumerate. The requests share their field names (`server`; `old_server`
// and `server`), the reply its `servers`.

#include "Messages.pb.h"
#include "OpenBackupApi/model/ServerRegistry.h"

namespace BackupApi {

template <class Manager>
struct ServerRegistryTraits;

template <class Manager>
void ServiceServerRegistry<Manager>::Add(const Record& server) {
    using Traits = ServerRegistryTraits<Manager>;
    typename Traits::AddRequest request;
    ToMessage(server, request.mutable_server());
    remoteCall_.Call(Traits::kAdd, request);
}

template <class Manager>
void ServiceServerRegistry<Manager>::Remove(const std::string& name) {
    using Traits = ServerRegistryTraits<Manager>;
    typename Traits::RemoveRequest request;
    request.set_server(name);
    remoteCall_.Call(Traits::kRemove, request);
}

template <class Manager>
void ServiceServerRegistry<Manager>::Modify(const std::string& oldName, const Record& server) {
    using Traits = ServerRegistryTraits<Manager>;
    typename Traits::ModifyRequest request;
    request.set_old_server(oldName);
    ToMessage(server, request.mutable_server());
    remoteCall_.Call(Traits::kModify, request);
}

template <class Manager>
std::unique_ptr<typename ServiceServerRegistry<Manager>::Enumerator> ServiceServerRegistry<Manager>::Enumerate() {
    using Traits = ServerRegistryTraits<Manager>;
    // Nothing is made before the reply has arrived.
    const auto response = remoteCall_.Call(Traits::kEnumerate);
    return MakeRecordEnumerator<Enumerator, Record>(response.servers());
}

}  // namespace BackupApi
