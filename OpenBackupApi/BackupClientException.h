#pragma once
// The one exception in which the client library reports a failed request to
// the backup service: a transport failure (400), a protocol failure (102), or
// an error that the service answered with (its own code, 401 and 402 among
// them). It is thrown by value and caught by reference, as itself, as
// Exception or as std::exception; copies carry the same text and code.

#include <string>

#include "foundation/Exception.h"

namespace BackupApi {

// Codes the client library gives meaning to beyond foundation's ErrorCode.
enum BackupClientErrorCode {
    kErrorUnexpected = 100,            // Authorize's result for a failure of no known kind
    kErrorAuthentication = 401,        // the service wants a new log-in
    kErrorControlIntercepted = 402,    // another client holds control of the service
};

class BackupClientException : public Exception {
public:
    // An empty message and `code`.
    explicit BackupClientException(int code);
    BackupClientException(std::string message, int code);
    BackupClientException(const BackupClientException&) = default;
    BackupClientException& operator=(const BackupClientException&) = default;
    ~BackupClientException() override;

    // The text key of the code ("Exceptions.NoBackupService" for 400);
    // "Undefined error #" and the code in decimal for a code without a key.
    std::string ErrorKeyOf() const;
};

// The key that ErrorKeyOf gives for `code`.
std::string ErrorKeyOfCode(int code);

}  // namespace BackupApi
