#pragma once
// The one writer of the client's files (config.ini, the branding file): it
// replaces a file whole or not at all, and it is the only place that does.
//
// The rules, in the order a write follows them:
//  - Links: when the path names a symbolic link, the links are followed (up
//    to 40) and the file they lead to is replaced in its own folder; the
//    links stay. A link owned by neither root nor the caller is followed only
//    to a file of the link's owner (or, for a missing file, into a folder of
//    the link's owner), so that a link planted in the client's folder cannot
//    make root replace a file of someone else.
//  - Lock: writers of this helper take an advisory lock (flock) on that
//    folder and hold it for the whole read-modify-write. A folder is locked
//    rather than the file itself, because the rename gives the file a new
//    identity, and a missing file has none to lock. The wait is bounded
//    (AtomicWriteOptions::lockWaitMilliseconds); after it the write fails.
//    On a file system without such locks the write goes on unlocked.
//  - Stale temporary files: with the lock held, temporary files of the same
//    target ("<name>.tmp-" and six letters or digits) that a writer killed
//    mid-write left behind are removed: those whose own lock (every writer
//    holds one on its temporary file) is free, and those older than a minute.
//    A live writer's file (locked, and younger) is left alone.
//  - Replace: the bytes go to a new temporary file beside the target, every
//    write is checked, the file is flushed and synced, renamed over the
//    target, and the folder is synced. A crash or a full disk leaves the old
//    file as it was.
//  - Owner and mode: the replacement keeps the owner, group and mode of the
//    file it replaces. When they cannot be kept (a writer that is not root
//    replacing a file of another user or group), the file is left as it was
//    and the write fails: the file's owner could no longer use it. A new
//    file gets the writer's owner and mode 0644, or 0600 for secrets. A
//    write that names the owner, group and mode to give (a copy that must be
//    what its original is) gives those, to a new file and a replacement
//    alike, and fails the same way when they cannot be given.
//  - Read-modify-write (UpdateFileAtomically): the current contents are read
//    with the lock held and handed to the caller's change, which makes the
//    new bytes. Just before the rename the file is read again; when another
//    program (which does not take our lock) changed it meanwhile, the new
//    bytes are dropped and the change is made again on what is there now, up
//    to 10 times. Only a write of such a program between that last read and
//    the rename itself can still be lost.
//
// Any thread may call these; the lock is taken afresh by every call, so two
// threads of one process exclude each other as two processes do.

#include "foundation/FileText.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// The owner, group and mode (permission, set-ID and sticky bits) of a file.
struct FileOwnership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

struct AtomicWriteOptions {
    // Create a missing file with mode 0600 (files that hold secrets). An
    // existing file keeps its own mode either way.
    bool secret = false;
    // Give the file this owner, group and mode instead of those of the file
    // it replaces or the writer's (see above).
    std::optional<FileOwnership> ownership;
    // How long to wait for another writer of the same folder to finish.
    int lockWaitMilliseconds = 10000;
    // Called once per try after the new bytes are in the temporary file and
    // before the check that the file is still what was read: tests change the
    // file there as another program would.
    std::function<void()> beforeReplaceForTesting;
};

// The step of a write that failed.
enum class AtomicWriteStep {
    kNone,             // nothing failed
    kCheckTarget,      // the target exists and is not a regular file, or its
                       // links cannot or may not be followed
    kLock,             // the folder's lock was not free within the wait
    kChange,           // the caller's change refused the current contents
    kCreateTemporary,  // no temporary file could be made beside the target
                       // (the folder is missing or closed to us)
    kWrite,            // keeping the owner or setting the mode of the
                       // temporary file, writing or syncing it
    kKeptChanging,     // another program changed the file at every try
    kReplace,          // renaming it over the target
    kSyncFolder,       // syncing the folder after the rename
};

// Makes the new bytes of a file from what it holds now: `read` says how
// reading it ended (kOpen with ENOENT: there is none) and `current` holds its
// bytes when the read succeeded. Returns false to leave the file as it is,
// with the reason in `error`. It may be called more than once for one write
// (see above), each time with what the file then holds.
using FileChange = std::function<bool(const FileReadResult& read, const std::string& current,
                                      std::string& replacement, std::string& error)>;

// Replaces the file at `path` (following its links) with `bytes`, whatever it
// held. Returns true on success. On failure `error` (when given) receives a
// description, `failedStep` (when given) the step and `osError` (when given)
// the system's error number of the failure: that of the call that failed
// (ENOSPC for a full disk, EACCES, ...); EWOULDBLOCK for a lock that another
// writer kept, or a file that another program kept changing; EISDIR or
// EINVAL for a target that is a folder or another non-regular file; EACCES
// for a link that may not be followed; 0 for a refusal of the change. Up to
// the rename the target is untouched and no temporary file is left behind;
// when only the folder sync fails (kSyncFolder), the new contents are in
// place but may not survive a crash of the machine, and the call still
// reports failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         const AtomicWriteOptions& options = AtomicWriteOptions(),
                         std::string* error = nullptr, AtomicWriteStep* failedStep = nullptr,
                         int* osError = nullptr);

// One read-modify-write of the file at `path` (following its links): its
// current contents go through `change`, and what that makes replaces it, as
// WriteFileAtomically does. The change is asked even when the folder cannot
// be opened (nothing is written then), so that a caller learns of an
// unreadable file before the write fails. Results as for WriteFileAtomically;
// a refusal of the change is kChange with the change's own error text.
bool UpdateFileAtomically(const std::string& path, const FileChange& change,
                          const AtomicWriteOptions& options = AtomicWriteOptions(),
                          std::string* error = nullptr, AtomicWriteStep* failedStep = nullptr,
                          int* osError = nullptr);
