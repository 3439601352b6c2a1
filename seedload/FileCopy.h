#pragma once
// The copies the seed load makes of an older client's files (config.ini and
// its branding file, kept as ".offline" copies before they are patched).
// Runs on the caller's thread and keeps no state.

#include <string>

// Copies `source` over `target`: the bytes, and the owner, group and mode of
// the source, so that a copy put back serves the client as its original did.
// The target is replaced whole or not at all. A failure raises
// std::filesystem::filesystem_error naming the operation, the cause (the
// system's error: no such file, no space, no access, ...) and both paths.
void CopyFileReplacing(const std::string& source, const std::string& target);
