#pragma once
// The file operations of the Logger, behind a portable interface: one file
// open for appending, the entries of a log folder with their sizes and
// times, a rename that never replaces, and the id of the calling thread.
//
// An AppendFile belongs to one owner; the Logger calls it under its lock.
// The free functions may be called from any thread.

#include <cstdint>
#include <functional>
#include <string>

// Which file an entry or an open file is, whatever its name.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// One entry of a folder, as the entry itself is (a link is not followed).
struct FolderEntry {
    std::string path;
    bool regular = false;            // a regular file
    std::int64_t size = 0;           // bytes
    std::int64_t writtenSeconds = 0; // last modification, seconds since 1970
    long writtenNanoseconds = 0;     // and the part of its second
    FileIdentity identity;
};

// A file opened for appending: every write lands at its end, also when
// another process appends to it too.
class AppendFile {
public:
    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Opens (creating with mode 0644) the file at `path`, closing any file
    // open before. False when it cannot be opened; `error` receives the
    // system's error number.
    bool Open(const std::string& path, int& error);
    bool IsOpen() const;
    // Appends every byte; false when a write fails (the bytes may be written
    // in part).
    bool Append(const std::string& bytes);
    void Close();
    // Which file is open; false when none is or it cannot be learnt.
    bool GetIdentity(FileIdentity& identity) const;

private:
    int handle_ = -1;
};

// Calls `visit` for every entry of `folder` that can be examined, in the
// order of the folder listing; an entry that vanishes meanwhile is passed
// over. Raises std::filesystem::filesystem_error when the folder cannot be
// listed, or its listing breaks off (after the entries before the break
// have been visited).
void VisitFolderEntries(const std::string& folder, const std::function<void(const FolderEntry&)>& visit);

// Renames `from` to `to` unless `to` exists; false when `to` exists or the
// rename fails.
bool RenameNoReplace(const std::string& from, const std::string& to);

// The system's id of the calling thread.
unsigned long CurrentThreadId();
