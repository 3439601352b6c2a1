#pragma once
// The defaults of a remote call that callers outside the client name
// without the call's machinery (RemoteCall.h brings protobuf with it).

#include <chrono>

namespace BackupApi {

// The wait before a transport failure is retried, unless the caller sets
// another.
constexpr std::chrono::milliseconds kRemoteCallRetryPause{1000};

}  // namespace BackupApi
