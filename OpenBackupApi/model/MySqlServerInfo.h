#pragma once
// A MySQL server of the service's list, as the client reads and writes it:
// its name, the account that reaches it, the folder for local backups and
// its port. Counterpart of BackupData::MySqlServer (conversions in
// RecordConverters.h). Plain, copyable values; they hold a password, so they
// are never logged.

#include <cstdint>
#include <string>
#include <utility>

struct MySqlCredentials {
    std::string user;
    std::string password;

    MySqlCredentials() = default;
    MySqlCredentials(std::string user, std::string password) : user(std::move(user)), password(std::move(password)) {}
};

struct MySqlServerInfo {
    std::string name;
    MySqlCredentials credentials;
    std::string pathToLocalBackupFolder;
    std::uint32_t port = 0;
};

namespace BackupApi {
using ::MySqlCredentials;
using ::MySqlServerInfo;
}  // namespace BackupApi
