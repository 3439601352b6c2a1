#pragma once
// A VMware server of the service's list, as the client reads and writes it:
// its name and the account and port that reach it. Counterpart of
// BackupData::VMWareServer (conversions in RecordConverters.h). Plain,
// copyable values; they hold a password, so they are never logged.

#include <cstdint>
#include <string>
#include <utility>

struct VMWareCredentials {
    std::string user;
    std::string password;
    std::int32_t port = 0;

    VMWareCredentials() = default;
    VMWareCredentials(std::string user, std::string password, std::int32_t port)
        : user(std::move(user)), password(std::move(password)), port(port) {}
};

struct VMWareServerInfo {
    std::string name;
    VMWareCredentials credentials;
};

namespace BackupApi {
using ::VMWareCredentials;
using ::VMWareServerInfo;
}  // namespace BackupApi
