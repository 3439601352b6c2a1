/*
 * Builds both connection-check results by copying each reply field into members at construction,
 * so the reply may be dropped right after and the getters only read copies.
 */
#include "OpenBackupApi/model/ConnectionCheckResult.h"

#include "Messages.pb.h"

namespace BackupApi {

ConnectionCheckResult::ConnectionCheckResult(const BackupMessages::CheckServerConnectionResponse& response)
    : errorCode_(response.error_code()), errorMessage_(response.error_message()) {}

ConnectionCheckResult::~ConnectionCheckResult() = default;

// Also takes the reserve-mode flag and its message; a reply lacking them gives false and an empty
// text.
ManagementConnectionCheckResult::ManagementConnectionCheckResult(
    const BackupMessages::CheckManagementServerConnectionResponse& response)
    : errorCode_(response.error_code()),
      errorMessage_(response.error_message()),
      isInReserveMode_(response.is_in_reserve_mode()),
      reserveModeMessage_(response.reserve_mode_message()) {}

ManagementConnectionCheckResult::~ManagementConnectionCheckResult() = default;

}  // namespace BackupApi
