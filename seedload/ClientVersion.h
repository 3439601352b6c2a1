#pragma once
// Whether the installed client is older than the first version that seeds
// on its own: such a client takes the seed load's old-client path (copies
// kept as ".offline", a file-system server beside the program, its
// schedules moved into a file), and the launcher starts the wizard build
// made for it. The one home of that rule, for both programs.
//
// Runs on the caller's thread; keeps no state.

#include <string>

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

// The first client version that is not old.
constexpr char kFirstSeedingVersion[] = "12.1.1.12243";

// Whether a client that reports `versionText` is old: its version compared
// part by part (major, minor, build, revision) with kFirstSeedingVersion. A
// text that does not read as a version (neither of its first two numbers
// above 0, the empty text among them) counts as old. Never throws.
bool IsOldClientVersion(const std::string& versionText);

// Asks the service for the client's version (setting "Version" of the
// category "All") and applies IsOldClientVersion. A service that reports no
// version counts as old, and a Warning line says so. The client's
// exceptions pass to the caller.
bool IsOldClient(BackupApi::IBackupClient& client);
