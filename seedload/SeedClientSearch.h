#pragma once
// The seed load's search for the installed backup client: the folder of the
// lowest running process whose image path holds branding parameter 21
// (default "Miravane.exe"). The launcher has a search of its own with a
// fixed marker (Launcher::FindBackupClientDirectory, launcher/ClientSearch.h).

#include <string>

class SeedEnvironment;

// True with `directory` set to the client's folder; false, with `directory`
// unchanged, when no process with the marker runs.
bool FindSeedClientDirectory(SeedEnvironment& environment, std::string& directory);
