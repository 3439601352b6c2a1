#pragma once
// What the service answers when asked whether a network share can be
// reached.

struct ShareCheckResult {
    bool available = false;
};

namespace BackupApi {
using ::ShareCheckResult;
}  // namespace BackupApi
