#pragma once
// A network share of the service's list, as the client reads and writes it:
// its path, which is also its key, and the account that reaches it.
// Counterpart of BackupData::NetworkShare (conversions in
// RecordConverters.h). Plain, copyable values; they hold a password, so they
// are never logged.

#include <string>
#include <utility>

struct NetworkShareCredentials {
    std::string domain;
    std::string userName;
    std::string password;
    bool available = false;
    // Never sent to the service; false whenever a record is read from it.
    bool secondFlag = false;

    NetworkShareCredentials() = default;
    // Note the argument order, which differs from the field order.
    NetworkShareCredentials(std::string userName, std::string password, std::string domain, bool available)
        : domain(std::move(domain)), userName(std::move(userName)), password(std::move(password)),
          available(available) {}
};

struct NetworkShareInfo {
    std::string path;
    NetworkShareCredentials credentials;
};

namespace BackupApi {
using ::NetworkShareCredentials;
using ::NetworkShareInfo;
}  // namespace BackupApi
