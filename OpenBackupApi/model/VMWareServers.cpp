/*
 * Binds the VMware server manager to the service's four VMware server calls and their message
 * types through the registry traits, and instantiates the service-backed registry here, once, for
 * the extern declaration in the header.
 */
#include "OpenBackupApi/model/VMWareServers.h"

#include "OpenBackupApi/model/ServerRegistryCalls.h"
#include "Services.pb.h"

namespace BackupApi {

template <>
struct ServerRegistryTraits<VMWareServers> {
    using Services = BackupServices::CommunicationService;
    using AddRequest = BackupMessages::AddVMWareServerRequest;
    using RemoveRequest = BackupMessages::RemoveVMWareServerRequest;
    using ModifyRequest = BackupMessages::ModifyVMWareServerRequest;
    using EnumerateResponse = BackupMessages::EnumerateVMWareServersResponse;
    // Each constant is a pointer to the matching member of the service stub, so the registry
    // reaches the add, remove, modify and enumerate calls by name from these traits alone.
    static constexpr auto kAdd = &Services::AddVMWareServer;
    static constexpr auto kRemove = &Services::RemoveVMWareServer;
    static constexpr auto kModify = &Services::ModifyVMWareServer;
    static constexpr auto kEnumerate = &Services::EnumerateVMWareServers;
};

// Explicit instantiation paired with the header's extern template: other translation units link to
// this single copy instead of instantiating the registry themselves.
template class ServiceServerRegistry<VMWareServers>;

}  // namespace BackupApi
