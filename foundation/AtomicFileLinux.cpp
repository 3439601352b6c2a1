#include "foundation/AtomicFile.h"

#include "foundation/FileDescriptor.h"
#include "foundation/OsError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxLinks = 40;          // as the kernel's own limit
constexpr int kMaxTries = 10;          // reads and changes of one update
constexpr std::time_t kStaleSeconds = 60;
const char kTemporaryInfix[] = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;  // the "XXXXXX" of mkostemp

// Records the failure of one step, its text and its error number; always
// false.
class Failure {
public:
    Failure(std::string* error, AtomicWriteStep* step, int* code) : error_(error), step_(step), code_(code) {
        if (step_) *step_ = AtomicWriteStep::kNone;
        if (code_) *code_ = 0;
    }
    bool operator()(AtomicWriteStep step, std::string text, int code) const {
        if (error_) *error_ = std::move(text);
        if (step_) *step_ = step;
        if (code_) *code_ = code;
        return false;
    }

private:
    std::string* error_;
    AtomicWriteStep* step_;
    int* code_;
};

// A link that neither root nor the caller owns is followed only to a file of
// its owner, or into a folder of its owner when the file is missing.
bool MayFollow(const struct stat& link, const std::string& next) {
    if (link.st_uid == 0 || link.st_uid == ::geteuid()) return true;
    struct stat info;
    if (::lstat(next.c_str(), &info) == 0) return info.st_uid == link.st_uid;
    return errno == ENOENT && ::stat(FolderOfPath(next).c_str(), &info) == 0 && info.st_uid == link.st_uid;
}

// The path of the file that `path` leads to once the links it ends in are
// followed; `path` itself when it is no link (or nothing is there). False,
// with `error` and its error number in `code`, for a loop, an unreadable link
// or one that may not be followed.
bool FollowLinks(const std::string& path, std::string& target, std::string& error, int& code) {
    target = path;
    for (int followed = 0;; ++followed) {
        struct stat link;
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
        if (followed == kMaxLinks) {
            code = ELOOP;
            error = OsErrorMessage("Cannot follow the links of " + path, code);
            return false;
        }
        char text[4096];
        const ssize_t length = ::readlink(target.c_str(), text, sizeof text);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof text) {
            code = length < 0 ? errno : ENAMETOOLONG;
            error = OsErrorMessage("Cannot read the link " + target, code);
            return false;
        }
        std::string next(text, static_cast<std::size_t>(length));
        if (next.empty() || next[0] != '/') {
            const std::string folder = FolderOfPath(target);
            next = (folder == "/" ? folder : folder + "/") + next;
        }
        if (!MayFollow(link, next)) {
            code = EACCES;
            error = "The link " + target + " of another user leads to a file that is not theirs: " + next;
            return false;
        }
        target = next;
    }
}

// Takes the folder's lock, waiting up to `milliseconds` for another holder to
// let go. False with `error` set when another holder kept it. A file system
// that has no such locks (or none on a folder opened for reading, as NFS)
// counts as locked: the check before the rename still catches another
// writer, and the file stays as writable as it was.
bool LockFolder(int folder, int milliseconds, const std::string& what, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            error = "Another writer held the lock of " + what + " for more than " + std::to_string(milliseconds) +
                    " ms";
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
    const std::string prefix = base + kTemporaryInfix;
    if (name.size() != prefix.size() + kTemporaryLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Removes one temporary file when its writer is gone: its lock is free (the
// kernel lets go of a killed writer's lock), or it is older than a minute.
void RemoveIfStale(int folder, const std::string& name) {
    FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    const int found = file.IsValid() ? ::fstat(file.Get(), &info)
                                     : ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    if (found != 0 || !S_ISREG(info.st_mode)) return;
    const bool lockFree = file.IsValid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
    if (lockFree || std::time(nullptr) - info.st_mtime > kStaleSeconds) ::unlinkat(folder, name.c_str(), 0);
}

// Removes what writers of `base` that were killed mid-write left in the folder.
// Called with the folder's lock held. Best effort: what cannot be removed
// stays.
void RemoveStaleTemporaries(int folder, const std::string& base) {
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return;
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (IsTemporaryNameOf(entry->d_name, base)) names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    for (const std::string& name : names) RemoveIfStale(folder, name);
}

// What a path held at one moment: what lstat says of it and, for an update,
// how reading it ended and its bytes.
struct Snapshot {
    bool exists = false;
    struct stat info {};
    FileReadResult read;
    std::string bytes;
};

Snapshot TakeSnapshot(const std::string& target, bool withBytes) {
    Snapshot snapshot;
    snapshot.exists = ::lstat(target.c_str(), &snapshot.info) == 0;
    if (withBytes) snapshot.read = ReadWholeFile(target, snapshot.bytes);
    return snapshot;
}

// Whether nobody changed the file between the two snapshots: the same bytes
// (the modification time alone can miss a write within its granularity) and
// the same file, owner, mode, size and time.
bool Unchanged(const Snapshot& a, const Snapshot& b) {
    if (a.exists != b.exists || a.read.failedStep != b.read.failedStep || a.read.error != b.read.error ||
        a.bytes != b.bytes) {
        return false;
    }
    if (!a.exists) return true;
    return a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino && a.info.st_mode == b.info.st_mode &&
           a.info.st_uid == b.info.st_uid && a.info.st_gid == b.info.st_gid && a.info.st_size == b.info.st_size &&
           a.info.st_mtim.tv_sec == b.info.st_mtim.tv_sec && a.info.st_mtim.tv_nsec == b.info.st_mtim.tv_nsec;
}

// The one implementation of both calls: a blind write does not read the file
// and has nothing to check before the rename.
bool Replace(const std::string& path, const FileChange& change, bool update, const AtomicWriteOptions& options,
             std::string* error, AtomicWriteStep* failedStep, int* osError) {
    const Failure fail(error, failedStep, osError);
    std::string target;
    std::string problem;
    int code = 0;
    if (!FollowLinks(path, target, problem, code)) return fail(AtomicWriteStep::kCheckTarget, problem, code);
    const std::string folder = FolderOfPath(target);
    const std::string::size_type slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderError = errno;
    if (directory.IsValid()) {
        if (!LockFolder(directory.Get(), options.lockWaitMilliseconds, "the folder " + folder + " to replace " + path,
                        problem)) {
            return fail(AtomicWriteStep::kLock, problem, EWOULDBLOCK);
        }
        RemoveStaleTemporaries(directory.Get(), base);
    }

    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        const Snapshot before = TakeSnapshot(target, update);
        std::string bytes;
        if (!change(before.read, before.bytes, bytes, problem)) return fail(AtomicWriteStep::kChange, problem, 0);
        if (!directory.IsValid()) {
            return fail(AtomicWriteStep::kCreateTemporary,
                        OsErrorMessage("Cannot create a temporary file beside " + path, folderError), folderError);
        }
        if (before.exists && !S_ISREG(before.info.st_mode)) {
            return fail(AtomicWriteStep::kCheckTarget, "Not a regular file: " + path,
                        S_ISDIR(before.info.st_mode) ? EISDIR : EINVAL);
        }

        // Close-on-exec from the start: a process started meanwhile by another
        // thread must not inherit the file. Its lock, held until the rename,
        // tells cleaners that its writer is alive (where the folder could not
        // be locked, another writer may be cleaning meanwhile).
        std::string temp = target + kTemporaryInfix + std::string(kTemporaryLetters, 'X');
        FileDescriptor file(::mkostemp(&temp[0], O_CLOEXEC));
        if (!file.IsValid()) {
            const int err = errno;
            return fail(AtomicWriteStep::kCreateTemporary,
                        OsErrorMessage("Cannot create a temporary file beside " + path, err), err);
        }
        ::flock(file.Get(), LOCK_EX | LOCK_NB);

        auto abandon = [&](const std::string& what, int err) {
            ::unlink(temp.c_str());
            file.Reset();
            return fail(AtomicWriteStep::kWrite, OsErrorMessage(what, err), err);
        };
        if (options.ownership || before.exists) {
            // Root's replacement of the service's file must stay the service's,
            // and a copy must be what its original is.
            const uid_t owner = options.ownership ? options.ownership->owner : before.info.st_uid;
            const gid_t group = options.ownership ? options.ownership->group : before.info.st_gid;
            struct stat made;
            if (::fstat(file.Get(), &made) != 0) return abandon("Cannot look at " + temp, errno);
            if ((made.st_uid != owner || made.st_gid != group) && ::fchown(file.Get(), owner, group) != 0) {
                const int err = errno;
                return abandon(options.ownership ? "Cannot give " + temp + " the owner and group it must have"
                                                 : "Cannot keep the owner and group of " + path + " on " + temp,
                               err);
            }
        }
        // After the owner: changing it clears the set-user-ID and set-group-ID bits.
        const mode_t mode = options.ownership ? options.ownership->mode & 07777
                            : before.exists   ? before.info.st_mode & 07777
                            : options.secret  ? 0600
                                              : 0644;
        if (::fchmod(file.Get(), mode) != 0) return abandon("Cannot set the mode of " + temp, errno);
        if (!WriteAllBytes(file.Get(), bytes)) return abandon("Cannot write " + temp, errno);
        if (::fsync(file.Get()) != 0) return abandon("Cannot sync " + temp, errno);

        if (options.beforeReplaceForTesting) options.beforeReplaceForTesting();
        if (update && !Unchanged(before, TakeSnapshot(target, true))) {
            // Another program wrote the file since it was read: the change is
            // made again on what it holds now.
            ::unlink(temp.c_str());
            file.Reset();
            continue;
        }

        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            file.Reset();
            return fail(AtomicWriteStep::kReplace, OsErrorMessage("Cannot replace " + path, err), err);
        }
        // Synced already: closing can report nothing more about the bytes.
        file.Reset();
        // Make the rename itself durable.
        if (::fsync(directory.Get()) != 0) {
            const int err = errno;
            return fail(AtomicWriteStep::kSyncFolder,
                        OsErrorMessage("Cannot sync the folder " + folder + " after replacing " + path, err), err);
        }
        return true;
    }
    return fail(AtomicWriteStep::kKeptChanging,
                "Another program changed " + path + " at each of " + std::to_string(kMaxTries) + " tries", EWOULDBLOCK);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, const AtomicWriteOptions& options,
                         std::string* error, AtomicWriteStep* failedStep, int* osError) {
    const FileChange whole = [&bytes](const FileReadResult&, const std::string&, std::string& replacement,
                                      std::string&) {
        replacement = bytes;
        return true;
    };
    return Replace(path, whole, false, options, error, failedStep, osError);
}

bool UpdateFileAtomically(const std::string& path, const FileChange& change, const AtomicWriteOptions& options,
                          std::string* error, AtomicWriteStep* failedStep, int* osError) {
    return Replace(path, change, true, options, error, failedStep, osError);
}
