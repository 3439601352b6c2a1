#pragma once
// Replaces a file whole or not at all: the bytes go to a temporary file in the
// same folder, every write is checked, the file is flushed and synced, renamed
// over the target, and the folder is synced. A crash or a full disk leaves the
// old file as it was. Every writer of the client's files uses this.

#include <string>

struct AtomicWriteOptions {
    // Create a missing file with mode 0600 (files that hold secrets). An
    // existing file keeps its own mode either way.
    bool secret = false;
};

// Returns true on success. On failure the target is untouched, no temporary
// file is left behind, and `error` (when given) receives a description.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         const AtomicWriteOptions& options = AtomicWriteOptions(),
                         std::string* error = nullptr);

// Writes every byte to an open descriptor, going on after short writes and
// interrupted calls. On false, errno tells why.
bool WriteAllBytes(int fd, const std::string& bytes);
