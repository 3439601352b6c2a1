#pragma once
// Replaces a file whole or not at all: the bytes go to a temporary file in the
// same folder, every write is checked, the file is flushed and synced, renamed
// over the target, and the folder is synced. A crash or a full disk leaves the
// old file as it was. Every writer of the client's files uses this.
//
// Any thread may call it; two writers of one path at the same time each
// replace the file whole, the later rename winning.

#include <string>

struct AtomicWriteOptions {
    // Create a missing file with mode 0600 (files that hold secrets). An
    // existing file keeps its own mode either way.
    bool secret = false;
};

// The step of WriteFileAtomically that failed.
enum class AtomicWriteStep {
    kNone,             // nothing failed
    kCheckTarget,      // the target exists and is not a regular file
    kCreateTemporary,  // no temporary file could be made beside the target
                       // (the folder is missing or closed to us)
    kWrite,            // setting its mode, writing, syncing or closing it
    kReplace,          // renaming it over the target
    kSyncFolder,       // opening or syncing the folder after the rename
};

// Returns true on success. On failure `error` (when given) receives a
// description and `failedStep` (when given) the step. Up to the rename the
// target is untouched and no temporary file is left behind; when only the
// folder sync fails (kSyncFolder), the new contents are in place but may not
// survive a crash of the machine, and the call still reports failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         const AtomicWriteOptions& options = AtomicWriteOptions(),
                         std::string* error = nullptr, AtomicWriteStep* failedStep = nullptr);
