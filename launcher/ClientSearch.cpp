/*
 * Hands the environment's process table and the fixed marker to the shared process search and
 * returns its answer.
 */
#include "launcher/ClientSearch.h"

#include "seedload/ProcessSearch.h"

namespace Launcher {

bool FindBackupClientDirectory(std::string& directory, SeedEnvironment& environment) {
    return FindProcessDirectory(environment.Processes(), kClientProcessMarker, directory);
}

}  // namespace Launcher
