#pragma once
// An Oracle server of the service's list, as the client reads and writes it:
// its name, the account that reaches it and the folder for local backups.
// Counterpart of BackupData::OracleServer (conversions in
// RecordConverters.h). Plain, copyable values; they hold a password, so they
// are never logged.

#include <string>
#include <utility>

struct OracleCredentials {
    std::string user;
    std::string password;

    OracleCredentials() = default;
    OracleCredentials(std::string user, std::string password) : user(std::move(user)), password(std::move(password)) {}
};

struct OracleServerInfo {
    std::string name;
    OracleCredentials credentials;
    std::string pathToLocalBackupFolder;
};

namespace BackupApi {
using ::OracleCredentials;
using ::OracleServerInfo;
}  // namespace BackupApi
