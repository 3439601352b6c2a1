#pragma once
// MySqlServers: the client's manager of the service's list of MySQL servers,
// each record holding its name, the account that reaches it, the folder for
// local backups and its port (MySqlServerInfo.h). The client hands it out from
// GetMySqlServers and owns it; the operations, ownership and failures are
// those of every server registry (ServerRegistry.h).

#include "OpenBackupApi/model/MySqlServerInfo.h"
#include "OpenBackupApi/model/ServerRegistry.h"

namespace BackupApi {

// Takes the records of one enumeration in reply order.
class MySqlServerEnumerator : public RecordEnumeratorInterface<MySqlServerInfo> {};

class MySqlServers : public ServerRegistryInterface<MySqlServerInfo, MySqlServerEnumerator> {};

// The manager backed by the service.
using ServiceMySqlServers = ServiceServerRegistry<MySqlServers>;
extern template class ServiceServerRegistry<MySqlServers>;

}  // namespace BackupApi
