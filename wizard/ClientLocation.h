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
// The wizard's procedure and the launcher both use them: the launcher's own
// search for the client (launcher/ClientSearch.h) is FindProcessDirectory
// with its fixed marker.

#include <functional>
#include <memory>
#include <string>

namespace BackupApi {
class BackupClient;
}  // namespace BackupApi

class Process;
class ProcessLauncher;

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

// Visits the processes that `processes` reports, in ascending id, with the
// image path of each one, until `visit` returns true; true when it did.
// Processes that cannot be opened or whose path cannot be read (an
// Exception of the process layer: a system process, one that ended since the
// snapshot) are passed over, and so is the calling process when `skipSelf`
// is set (finding out which one that is raises the process layer's
// Exception when it fails).
bool ForEachProcessImage(ProcessLauncher& processes, bool skipSelf,
                         const std::function<bool(const std::shared_ptr<Process>& process,
                                                  const std::string& imagePath)>& visit);

// The folder of the process with the lowest id (of those that `processes`
// reports and that can be read) whose image path holds `marker`, compared
// case-sensitively: `directory` becomes the image path's folder and the
// result is true. False, with `directory` unchanged, when none matches.
bool FindProcessDirectory(ProcessLauncher& processes, const std::string& marker, std::string& directory);

// FindProcessDirectory over the running processes, with branding parameter
// 21 (default "Miravane.exe") as the marker. False when none runs;
// `directory` is then unchanged.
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
