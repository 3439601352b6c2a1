#pragma once
// The launcher's search for the installed backup client: the folder of the
// running process whose executable path holds the client's marker text, by
// the search rule of seedload/ProcessSearch.h. Unlike the seed load's own
// client search (FindBackupClientDirectory of seedload/SeedClientSearch.h),
// the marker is fixed ("Miravane", no branding parameter, no ".exe") and a
// failed search leaves the caller's default folder in place, so the
// launcher can go on with it. Runs on the caller's thread and keeps no
// state.

#include "seedload/SeedEnvironment.h"

#include <string>

namespace Launcher {

// What the search looks for: a case-sensitive substring of the full image path.
constexpr char kClientProcessMarker[] = "Miravane";

// The client's folder when no client process runs.
constexpr char kDefaultClientDirectory[] = "/opt/Kes Trune";

// True with `directory` set to the folder of the first running process
// (ascending id) whose image path holds kClientProcessMarker; false, with
// `directory` unchanged, when none does.
bool FindBackupClientDirectory(std::string& directory, SeedEnvironment& environment = SeedEnvironment::Default());

}  // namespace Launcher
