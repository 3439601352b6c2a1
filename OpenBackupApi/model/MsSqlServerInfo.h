#pragma once
// An MS SQL server record: its name and the account that reaches it.
// Counterpart of BackupData::MsSqlServer (conversions in
// RecordConverters.h). A plain, copyable value; it holds a password, so it is
// never logged.

#include "OpenBackupApi/model/MsSqlCredentials.h"

#include <string>

struct MsSqlServerInfo {
    std::string name;
    BackupApi::MsSqlCredentials credentials;
};

namespace BackupApi {
using ::MsSqlServerInfo;
}  // namespace BackupApi
