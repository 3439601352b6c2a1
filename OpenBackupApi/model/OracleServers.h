#pragma once
// OracleServers: the client's manager of the service's list of Oracle servers,
// each record holding its name, the account that reaches it and the folder for
// local backups (OracleServerInfo.h). The client hands it out from
// GetOracleServers and owns it; the operations, ownership and failures are
// those of every server registry (ServerRegistry.h).

#include "OpenBackupApi/model/OracleServerInfo.h"
#include "OpenBackupApi/model/ServerRegistry.h"

namespace BackupApi {

// Takes the records of one enumeration in reply order.
class OracleServerEnumerator : public RecordEnumeratorInterface<OracleServerInfo> {};

class OracleServers : public ServerRegistryInterface<OracleServerInfo, OracleServerEnumerator> {};

// The manager backed by the service.
using ServiceOracleServers = ServiceServerRegistry<OracleServers>;
extern template class ServiceServerRegistry<OracleServers>;

}  // namespace BackupApi
