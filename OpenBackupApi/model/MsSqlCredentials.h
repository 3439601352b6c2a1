#pragma once
// The access part of an MS SQL server record: user, password and whether
// Windows authentication is used. A plain value; it holds a password, so it
// is never logged.

#include <string>
#include <utility>

namespace BackupApi {

struct MsSqlCredentials {
    std::string user;
    std::string password;
    bool windowsAuthentication = false;

    MsSqlCredentials() = default;
    MsSqlCredentials(std::string user, std::string password, bool windowsAuthentication)
        : user(std::move(user)), password(std::move(password)), windowsAuthentication(windowsAuthentication) {}
};

}  // namespace BackupApi
