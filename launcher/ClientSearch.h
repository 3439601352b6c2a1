#pragma once
// The launcher's search for the installed backup client: the folder of the
// running process whose executable path holds the client's marker text.
//
// The search itself is the seed load's (FindProcessDirectory of
// seedload/ProcessSearch.h); unlike the seed load's own client search
// (FindSeedClientDirectory, seedload/SeedClientSearch.h), the marker is
// fixed ("Miravane", no branding parameter, no ".exe") and a failed search
// leaves the caller's default folder in place, so the launcher can go on
// with it. Runs on the caller's thread and keeps no state.

#include <string>

class ProcessLauncher;

namespace Launcher {

// What the search looks for: a case-sensitive substring of the full image path.
constexpr char kClientProcessMarker[] = "Miravane";

// The client's folder when no client process runs.
constexpr char kDefaultClientDirectory[] = "/opt/Kes Trune";

// Visits the running processes in ascending id and stops at the first one
// whose image path holds kClientProcessMarker: `directory` becomes that
// path's parent folder and the result is true. Processes that cannot be
// opened or whose path cannot be read (an Exception of the process layer)
// are passed over. False, with `directory` unchanged, when none matches.
bool FindBackupClientDirectory(std::string& directory);
// The same over the processes that `processes` reports.
bool FindBackupClientDirectory(std::string& directory, ProcessLauncher& processes);

}  // namespace Launcher
