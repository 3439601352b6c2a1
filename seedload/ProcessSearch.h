#pragma once
// The running processes as the seed load and the launcher see them: the
// program's own folder, the process that a text in its image path marks,
// and the forced end of such a process.
//
// The rule of the search is written here once and every caller uses it
// (the seed load's and the launcher's client search, the kill): the
// processes of the snapshot are visited in ascending id; a process that
// cannot be opened or whose image path cannot be read (a system process,
// one that ended since the snapshot) is passed over; the calling program is
// never a candidate; the first process whose full image path holds the text
// (case-sensitive) is the match, and the search stops there.
//
// Every function runs on the caller's thread over the environment's process
// table, blocks it and keeps no state.

#include "seedload/SeedEnvironment.h"

#include <memory>
#include <string>

class Process;
class ProcessLauncher;

// The first process of `processes` that holds `text` in its image path, by
// the rule above, with its image path in `imagePath`; null, with
// `imagePath` unchanged, when none does. Finding out which process is the
// calling program raises the process layer's Exception when it fails.
std::shared_ptr<Process> FindProcessByImageText(ProcessLauncher& processes, const std::string& text,
                                                std::string& imagePath);

// The folder of the first process of `processes` that holds `text` in its
// image path, by the rule above: true with `directory` set to that path's
// folder; false, with `directory` unchanged, when none does.
bool FindProcessDirectory(ProcessLauncher& processes, const std::string& text, std::string& directory);

// The folder of the running executable (the calling process's image path).
// A failure of the process layer is its Exception (101); the result is
// never false.
bool GetOwnDirectory(std::string& directory, SeedEnvironment& environment = SeedEnvironment::Default());

// Kills the first process whose image path holds `text`, by the rule above.
// Nothing is reported when none matches or the kill fails.
void TerminateProcessByName(const std::string& text, SeedEnvironment& environment = SeedEnvironment::Default());
