/*
 * Specialises ServerRegistryTraits for OracleServers, naming the service's four Oracle-server
 * calls and their request and reply messages, and instantiates
 * ServiceServerRegistry<OracleServers> once here.
 */
#include "OpenBackupApi/model/OracleServers.h"

#include "OpenBackupApi/model/ServerRegistryCalls.h"
#include "Services.pb.h"

namespace BackupApi {

template <>
struct ServerRegistryTraits<OracleServers> {
    using Services = BackupServices::CommunicationService;
    using AddRequest = BackupMessages::AddOracleServerRequest;
    using RemoveRequest = BackupMessages::RemoveOracleServerRequest;
    using ModifyRequest = BackupMessages::ModifyOracleServerRequest;
    using EnumerateResponse = BackupMessages::EnumerateOracleServersResponse;
    static constexpr auto kAdd = &Services::AddOracleServer;
    static constexpr auto kRemove = &Services::RemoveOracleServer;
    static constexpr auto kModify = &Services::ModifyOracleServer;
    static constexpr auto kEnumerate = &Services::EnumerateOracleServers;
};

// The header's extern template keeps other files from instantiating the registry, so this
// definition supplies its code.
template class ServiceServerRegistry<OracleServers>;

}  // namespace BackupApi
