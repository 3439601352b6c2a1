/*
 * Locates the backup client through the process layer and reaches its local service.
 * ForEachProcessImage is the shared walk: it takes one snapshot of the process map, attaches to
 * each entry, reads its image path and stops at the first visitor that returns true.
 * FindProcessDirectory and TerminateProcessByName are both visitors over it; they differ only in
 * whether the calling process is skipped. ConnectBackupService and FindBackupClientDirectory read
 * their port and marker from the branding file on each call, and CopyFileReplacing reads the whole
 * source before writing the target atomically.
 */
#include "wizard/ClientLocation.h"

#include "OpenBackupApi/BackupClient.h"
#include "config/BrandingConfig.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/FileText.h"
#include "foundation/Process.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

const int kPortParameter = 20;
const char kDefaultPort[] = "5314";
const int kMarkerParameter = 21;
const char kDefaultMarker[] = "Miravane.exe";
const char kEndpointPrefix[] = "TCP:127.0.0.1:";

// A parameter of the branding file beside the running program.
std::string OwnBrandingValue(int id, const char* defaultValue) {
    BrandingConfig branding(0, std::string());
    return branding.GetValue(id, defaultValue);
}

// The code is wrapped in the generic category, so code() compares equal to std::errc values: EIO
// matches std::errc::io_error.
[[noreturn]] void ThrowFileError(const char* what, const std::string& source, const std::string& target,
                                 int error) {
    throw std::filesystem::filesystem_error(what, source, target, std::error_code(error, std::generic_category()));
}

}  // namespace

bool ForEachProcessImage(ProcessLauncher& processes, bool skipSelf,
                         const std::function<bool(const std::shared_ptr<Process>&, const std::string&)>& visit) {
    // The snapshot is taken once, so processes started later are not visited; entries that ended
    // since then fail to attach below and are skipped.
    ProcessMap snapshot;
    processes.EnumerateProcesses(snapshot);
    int32_t ownId = -1;
    // This is the same call GetOwnDirectory uses for the running executable, and it is made only
    // when skipping, so its Exception reaches only callers that skip themselves.
    if (skipSelf) ownId = processes.AttachToProcess(-1)->GetId();
    for (const auto& entry : snapshot) {
        if (skipSelf && entry.first == ownId) continue;
        std::shared_ptr<Process> process;
        std::string imagePath;
        try {
            process = processes.AttachToProcess(entry.first);
            imagePath = process->GetImagePath();
        } catch (const Exception&) {
            continue;
        }
        // The first true return ends the walk, so each call acts on one process at most.
        if (visit(process, imagePath)) return true;
    }
    return false;
}

bool FindProcessDirectory(ProcessLauncher& processes, const std::string& marker, std::string& directory) {
    return ForEachProcessImage(processes, false, [&](const std::shared_ptr<Process>&, const std::string& imagePath) {
        if (imagePath.find(marker) == std::string::npos) return false;
        // Assigned only on a match, which keeps `directory` unchanged when the result is false.
        directory = FolderOfPath(imagePath);
        return true;
    });
}

bool GetOwnDirectory(std::string& directory) {
    ProcessLauncher launcher;
    directory = FolderOfPath(launcher.AttachToProcess(-1)->GetImagePath());
    return true;
}

std::shared_ptr<BackupApi::BackupClient> ConnectBackupService(const std::string& user, std::string password,
                                                              int timeoutSeconds) {
    const std::string endpoint = kEndpointPrefix + OwnBrandingValue(kPortParameter, kDefaultPort);
    auto client = std::make_shared<BackupApi::BackupClient>(endpoint.c_str(), timeoutSeconds);
    // Both 0 and 404 count as authorised; any other answer throws before control is taken.
    const int result = client->Authorize(user.c_str(), password.c_str(), 0, "");
    if (result != 0 && result != 404) throw Exception("Unable to authorize", kErrorGeneral);
    client->TakeControl();
    return client;
}

bool FindBackupClientDirectory(std::string& directory) {
    const std::string marker = OwnBrandingValue(kMarkerParameter, kDefaultMarker);
    ProcessLauncher launcher;
    return FindProcessDirectory(launcher, marker, directory);
}

void TerminateProcessByName(const std::string& text) {
    ProcessLauncher launcher;
    // Skipping the calling process keeps the wizard from killing itself when its own path holds
    // `text`.
    ForEachProcessImage(launcher, true, [&](const std::shared_ptr<Process>& process, const std::string& imagePath) {
        if (imagePath.find(text) == std::string::npos) return false;
        process->Kill();
        return true;
    });
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
    std::string bytes;
    const FileReadResult read = ReadWholeFile(source, bytes);
    // A failed read that reports error 0 falls back to EIO, so the thrown code is never a success
    // code.
    if (!read.Succeeded()) ThrowFileError("cannot copy file", source, target, read.error != 0 ? read.error : EIO);
    // The copies are of files that hold the client's credentials: a new
    // copy is readable by its owner only.
    AtomicWriteOptions options;
    options.secret = true;
    std::string error;
    if (!WriteFileAtomically(target, bytes, options, &error)) {
        ThrowFileError(("cannot copy file: " + error).c_str(), source, target, EIO);
    }
}
