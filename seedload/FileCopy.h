#pragma once
// The copies the seed load makes of an older client's files (config.ini and
// its branding file, kept as ".offline" copies before they are patched).
// Runs on the caller's thread and keeps no state.

#include <string>

// Copies `source` over `target`. The target is replaced whole or not at all;
// a missing source, or a target that cannot be written, raises
// std::filesystem::filesystem_error naming the operation and the paths. A
// new copy is readable by its owner only (the files hold credentials).
void CopyFileReplacing(const std::string& source, const std::string& target);
