#include "OpenBackupApi/model/SessionError.h"

#include "Data.pb.h"

namespace BackupApi {

SessionError::SessionError(const BackupData::SessionError& message)
    : time(message.time()),
      path(message.path()),
      content(message.content()),
      // The low 32 bits, as two's complement: 2^32 + 5 becomes 5.
      code(static_cast<std::int32_t>(static_cast<std::uint32_t>(message.code()))) {}

}  // namespace BackupApi
