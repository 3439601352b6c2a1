#pragma once
// Finding the installed backup client and reaching its backup service: the
// program's own folder, the client's folder (the folder of the running
// process whose image path holds the client's marker), the forced end of a
// process named by a piece of its image path, a file copy that replaces its
// target, and an authorised connection that holds control of the service.
//
// The service's port (branding parameter 20) and the client's marker
// (parameter 21) come from the branding file beside the running program.
// All functions run on the caller's thread, block it, and keep no state.
// The wizard's procedure and the launcher both use them.

#include <memory>
#include <string>

namespace BackupApi {
class BackupClient;
}  // namespace BackupApi

// Retry budget of the client's calls, in seconds.
constexpr int kBackupClientTimeoutSeconds = 120;

// The folder of the running executable. Returns true; a failure of the
// process layer is its Exception (101).
bool GetOwnDirectory(std::string& directory);

// A client of the service at "TCP:127.0.0.1:" + branding parameter 20
// (default "5314"), authorised with the credentials (an answer of 0 or 404)
// and holding control. Exception("Unable to authorize", 101) when the service
// refuses or cannot be reached within the time-out; a failed TakeControl is
// the client's BackupApi::BackupClientException.
std::shared_ptr<BackupApi::BackupClient> ConnectBackupService(
    const std::string& user, std::string password, int timeoutSeconds = kBackupClientTimeoutSeconds);

// The folder of the running process with the lowest id whose image path
// holds branding parameter 21 (default "Miravane.exe"), compared
// case-sensitively. False when none runs; `directory` is then unspecified.
bool FindBackupClientDirectory(std::string& directory);

// Kills the running process with the lowest id whose image path holds
// `text` (case-sensitive). The calling process is never a candidate, even
// when its own path holds the text. Processes that cannot be read are
// skipped; nothing is reported when none matches or the kill fails.
void TerminateProcessByName(const std::string& text);

// Copies `source` over `target`. The target is replaced whole or not at all;
// a missing source, or a target that cannot be written, raises
// std::filesystem::filesystem_error naming the operation and the paths.
void CopyFileReplacing(const std::string& source, const std::string& target);
