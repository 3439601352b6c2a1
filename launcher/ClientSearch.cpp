#include "launcher/ClientSearch.h"

#include "foundation/Process.h"
#include "seedload/ProcessSearch.h"

namespace Launcher {

bool FindBackupClientDirectory(std::string& directory) {
    ProcessLauncher processes;
    return FindBackupClientDirectory(directory, processes);
}

bool FindBackupClientDirectory(std::string& directory, ProcessLauncher& processes) {
    return FindProcessDirectory(processes, kClientProcessMarker, directory);
}

}  // namespace Launcher
