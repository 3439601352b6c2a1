#pragma once
// The running processes as the seed load and the launcher see them: the
// program's own folder, the folder of the lowest process whose image path
// holds a marker text, and the forced end of such a process.
//
// Every function works on the processes that a ProcessLauncher reports
// (the real one, or one a test hands in), runs on the caller's thread,
// blocks it, and keeps no state. Marker texts are compared case-sensitively
// against the whole image path.

#include <functional>
#include <memory>
#include <string>

class Process;
class ProcessLauncher;

// Which processes a search or a kill may pick, by image path (as Chromium's
// ProcessFilter): true lets the process be a candidate.
using ProcessFilter = std::function<bool(const std::string& imagePath)>;

// The folder of the running executable. A failure of the process layer is
// its Exception (101).
std::string OwnProgramDirectory();

// Visits the processes that `processes` reports, in ascending id, with the
// image path of each one, until `visit` returns true; true when it did.
// Processes that cannot be opened or whose path cannot be read (an
// Exception of the process layer: a system process, one that ended since the
// snapshot) are passed over, and so is the calling process when `skipSelf`
// is set (finding out which one that is raises the process layer's
// Exception when it fails).
bool ForEachProcessImage(ProcessLauncher& processes, bool skipSelf,
                         const std::function<bool(const std::shared_ptr<Process>& process,
                                                  const std::string& imagePath)>& visit);

// The folder of the process with the lowest id (of those that `processes`
// reports and that can be read) whose image path holds `marker`:
// `directory` becomes the image path's folder and the result is true.
// False, with `directory` unchanged, when none matches.
bool FindProcessDirectory(ProcessLauncher& processes, const std::string& marker, std::string& directory);

// Kills the process with the lowest id whose image path holds `marker` and
// that `filter` lets through (null: every process). The calling process is
// never a candidate, even when its own path holds the text. Processes that
// cannot be read are skipped; nothing is reported when none matches or the
// kill fails.
void KillProcessByMarker(ProcessLauncher& processes, const std::string& marker, const ProcessFilter* filter);
