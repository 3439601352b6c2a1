/*
 * Binds the generic server registry to the MySQL service calls by specializing its traits with the
 * matching request and response types and service methods.
 */
#include "OpenBackupApi/model/MySqlServers.h"

#include "OpenBackupApi/model/ServerRegistryCalls.h"
#include "Services.pb.h"

namespace BackupApi {

template <>
struct ServerRegistryTraits<MySqlServers> {
    using Services = BackupServices::CommunicationService;
    using AddRequest = BackupMessages::AddMySqlServerRequest;
    using RemoveRequest = BackupMessages::RemoveMySqlServerRequest;
    using ModifyRequest = BackupMessages::ModifyMySqlServerRequest;
    using EnumerateResponse = BackupMessages::EnumerateMySqlServersResponse;
    static constexpr auto kAdd = &Services::AddMySqlServer;
    static constexpr auto kRemove = &Services::RemoveMySqlServer;
    static constexpr auto kModify = &Services::ModifyMySqlServer;
    static constexpr auto kEnumerate = &Services::EnumerateMySqlServers;
};

// Emits here the one definition that the header's extern template declaration makes every other
// user rely on.
template class ServiceServerRegistry<MySqlServers>;

}  // namespace BackupApi
