#include "wizard/ClientLocation.h"

#include "OpenBackupApi/BackupClient.h"
#include "config/BrandingConfig.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Process.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

namespace {

const int kPortParameter = 20;
const char kDefaultPort[] = "5314";
const int kMarkerParameter = 21;
const char kDefaultMarker[] = "Miravane.exe";
const char kEndpointPrefix[] = "TCP:127.0.0.1:";

std::string ParentDirectory(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// Visits the running processes in ascending id, with the image path of each
// one that can be read, until `visit` returns true. Processes that cannot be
// opened or read (a system process, one that just ended) are skipped. The
// calling process is skipped when `skipSelf` is set.
void ForEachProcessImage(bool skipSelf,
                         const std::function<bool(const std::shared_ptr<Process>&, const std::string&)>& visit) {
    ProcessLauncher launcher;
    ProcessMap processes;
    launcher.EnumerateProcesses(processes);
    int32_t ownId = -1;
    if (skipSelf) ownId = launcher.AttachToProcess(-1)->GetId();
    for (const auto& entry : processes) {
        if (skipSelf && entry.first == ownId) continue;
        std::shared_ptr<Process> process;
        std::string imagePath;
        try {
            process = launcher.AttachToProcess(entry.first);
            imagePath = process->GetImagePath();
        } catch (const Exception&) {
            continue;
        }
        if (visit(process, imagePath)) return;
    }
}

[[noreturn]] void ThrowFileError(const char* what, const std::string& source, const std::string& target,
                                 int error) {
    throw std::filesystem::filesystem_error(what, source, target, std::error_code(error, std::generic_category()));
}

}  // namespace

bool GetOwnDirectory(std::string& directory) {
    ProcessLauncher launcher;
    directory = ParentDirectory(launcher.AttachToProcess(-1)->GetImagePath());
    return true;
}

std::shared_ptr<BackupApi::BackupClient> ConnectBackupService(const std::string& user, std::string password,
                                                              int timeoutSeconds) {
    std::string port;
    {
        BrandingConfig branding(0, std::string());
        port = branding.GetValue(kPortParameter, kDefaultPort);
    }
    const std::string endpoint = kEndpointPrefix + port;
    auto client = std::make_shared<BackupApi::BackupClient>(endpoint.c_str(), timeoutSeconds);
    const int result = client->Authorize(user.c_str(), password.c_str(), 0, "");
    if (result != 0 && result != 404) throw Exception("Unable to authorize", kErrorGeneral);
    client->TakeControl();
    return client;
}

bool FindBackupClientDirectory(std::string& directory) {
    std::string marker;
    {
        BrandingConfig branding(0, std::string());
        marker = branding.GetValue(kMarkerParameter, kDefaultMarker);
    }
    bool found = false;
    ForEachProcessImage(false, [&](const std::shared_ptr<Process>&, const std::string& imagePath) {
        if (imagePath.find(marker) == std::string::npos) return false;
        directory = ParentDirectory(imagePath);
        found = true;
        return true;
    });
    return found;
}

void TerminateProcessByName(const std::string& text) {
    ForEachProcessImage(true, [&](const std::shared_ptr<Process>& process, const std::string& imagePath) {
        if (imagePath.find(text) == std::string::npos) return false;
        process->Kill();
        return true;
    });
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::in | std::ios::binary);
    if (!in) ThrowFileError("cannot copy file", source, target, errno != 0 ? errno : ENOENT);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ThrowFileError("cannot copy file", source, target, errno != 0 ? errno : EIO);
    // The copies are of files that hold the client's credentials: a new
    // copy is readable by its owner only.
    AtomicWriteOptions options;
    options.secret = true;
    std::string error;
    if (!WriteFileAtomically(target, bytes, options, &error)) {
        ThrowFileError(("cannot copy file: " + error).c_str(), source, target, EIO);
    }
}
