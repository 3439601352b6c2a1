/*
 * Implements the log file interface on Linux through descriptors and stat calls. AppendFile owns
 * one descriptor, with -1 meaning closed; Open replaces it, and the destructor closes it. The
 * folder visitor lists with std::filesystem but reads each entry's facts with lstat. Rename falls
 * back to a hard link plus unlink where the no-replace flag is unsupported.
 */
#include "foundation/LogFile.h"

#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path, int& error) {
    Close();
    // O_APPEND puts each write at the current end; O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    handle_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    error = handle_ < 0 ? errno : 0;
    return handle_ >= 0;
}

bool AppendFile::IsOpen() const { return handle_ >= 0; }

bool AppendFile::Append(const std::string& bytes) { return handle_ >= 0 && WriteAllBytes(handle_, bytes); }

void AppendFile::Close() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
}

bool AppendFile::GetIdentity(FileIdentity& identity) const {
    struct stat info {};
    if (handle_ < 0 || ::fstat(handle_, &info) != 0) return false;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

void VisitFolderEntries(const std::string& folder, const std::function<void(const FolderEntry&)>& visit) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder);  // a folder that cannot be listed throws
    // The error_code overload of increment does not throw; a broken listing ends the loop and is
    // raised after the loop, once earlier entries were visited.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        FolderEntry entry;
        entry.path = it->path().string();
        struct stat info;
        // An entry removed since listing fails lstat and is skipped.
        if (::lstat(entry.path.c_str(), &info) != 0) continue;
        entry.regular = S_ISREG(info.st_mode);
        entry.size = static_cast<std::int64_t>(info.st_size);
        entry.writtenSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
        entry.writtenNanoseconds = info.st_mtim.tv_nsec;
        entry.identity.device = static_cast<std::uint64_t>(info.st_dev);
        entry.identity.inode = static_cast<std::uint64_t>(info.st_ino);
        visit(entry);
    }
    if (error) throw fs::filesystem_error("cannot list the log folder", folder, error);
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS mean the flag or call is unsupported; any other failure, such as EEXIST for
    // an existing target, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing target.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

unsigned long CurrentThreadId() { return static_cast<unsigned long>(::gettid()); }
