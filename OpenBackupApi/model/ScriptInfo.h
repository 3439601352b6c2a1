#pragma once
// A script of the service, run before or after a backup: its id, name,
// content, the credentials it runs with, its time-out and whether a failure
// fails the session. Counterpart of BackupData::Script (conversions in
// RecordConverters.h); the fields match by name, not by order (the message
// holds content before credentials). A plain, copyable value; its
// credentials are never logged.

#include <cstdint>
#include <string>

struct ScriptInfo {
    std::int32_t id = 0;
    std::string name;
    std::string credentials;
    std::int32_t timeout = 0;
    bool failSessionOnError = false;
    std::string content;
};

namespace BackupApi {
using ::ScriptInfo;
}  // namespace BackupApi
