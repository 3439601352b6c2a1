#pragma once
// One error line of a backup session, as the client's session-error
// enumeration hands it out: when it happened, the item it is about, the
// error text and its code. A plain value; the iterator that hands it out
// deletes the ones never taken, the caller the ones it takes.

#include <cstdint>
#include <string>

namespace BackupData {
class SessionError;
}

namespace BackupApi {

struct SessionError {
    std::int64_t time = 0;  // seconds since 1970-01-01
    std::string path;
    std::string content;
    std::int32_t code = 0;

    SessionError() = default;
    // From the service's record; the code keeps the low 32 bits of the
    // record's 64-bit code, and the record's session is not taken over.
    explicit SessionError(const BackupData::SessionError& message);
};

}  // namespace BackupApi
