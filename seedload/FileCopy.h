#pragma once
// The copies the seed load makes of an older client's files (config.ini and
// its branding file, kept as ".offline" copies before they are patched).
// Runs on the caller's thread and keeps no state.

#include <functional>
#include <string>

// Copies `source` over `target`: the bytes, and the owner, group and mode of
// the source, so that a copy put back serves the client as its original did.
// The target is replaced whole or not at all. A failure raises
// std::filesystem::filesystem_error naming the operation, the cause (the
// system's error: no such file, no space, no access, ...) and both paths.
void CopyFileReplacing(const std::string& source, const std::string& target);

// The same, with the bytes read from `source` handed to `check` before
// anything is written: the copy holds exactly the bytes checked. An
// exception of `check` passes to the caller, and the target is as it was.
void CopyFileReplacing(const std::string& source, const std::string& target,
                       const std::function<void(const std::string& bytes)>& check);
