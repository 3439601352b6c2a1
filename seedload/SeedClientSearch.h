#pragma once
// The seed load's search for the installed backup client: the folder of the
// running process whose image path holds branding parameter 21 (default
// "Miravane.exe"), by the search rule of ProcessSearch.h. The launcher has a
// search of its own with a fixed marker (Launcher::FindBackupClientDirectory,
// launcher/ClientSearch.h) over the same rule.

#include "seedload/SeedEnvironment.h"

#include <string>

// True with `directory` set to the client's folder; false, with `directory`
// unchanged, when no process with the marker runs.
bool FindBackupClientDirectory(std::string& directory, SeedEnvironment& environment = SeedEnvironment::Default());
