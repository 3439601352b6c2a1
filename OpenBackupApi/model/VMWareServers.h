#pragma once
// VMWareServers: the client's manager of the service's list of VMware servers,
// each record holding its name and the account and port that reach it
// (VMWareServerInfo.h). The client hands it out from GetVMWareServers and owns
// it; the operations, ownership and failures are those of every server
// registry (ServerRegistry.h).

#include "OpenBackupApi/model/ServerRegistry.h"
#include "OpenBackupApi/model/VMWareServerInfo.h"

namespace BackupApi {

// Takes the records of one enumeration in reply order.
class VMWareServerEnumerator : public RecordEnumeratorInterface<VMWareServerInfo> {};

class VMWareServers : public ServerRegistryInterface<VMWareServerInfo, VMWareServerEnumerator> {};

// The manager backed by the service.
using ServiceVMWareServers = ServiceServerRegistry<VMWareServers>;
extern template class ServiceServerRegistry<VMWareServers>;

}  // namespace BackupApi
