#include "launcher/ClientSearch.h"

#include "foundation/Exception.h"
#include "foundation/Process.h"

#include <filesystem>

namespace Launcher {

bool FindBackupClientDirectory(std::string& directory) {
    ProcessLauncher processes;
    return FindBackupClientDirectory(directory, processes);
}

bool FindBackupClientDirectory(std::string& directory, ProcessLauncher& processes) {
    ProcessMap snapshot;
    processes.EnumerateProcesses(snapshot);
    for (const auto& entry : snapshot) {
        std::string imagePath;
        try {
            imagePath = processes.AttachToProcess(entry.first)->GetImagePath();
        } catch (const Exception&) {
            // A system process, or one that ended since the snapshot.
            continue;
        }
        if (imagePath.find(kClientProcessMarker) != std::string::npos) {
            directory = std::filesystem::path(imagePath).parent_path().string();
            return true;
        }
    }
    return false;
}

}  // namespace Launcher
