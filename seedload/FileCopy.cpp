/*
 * Copies a file by reading it whole, optionally letting a callback vet the bytes, then writing
 * those bytes atomically to the target with the source's owner, group and permission bits. Any
 * failure in the read, stat or write becomes a filesystem_error naming both paths.
 */
#include "seedload/FileCopy.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileText.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// An error of 0 is reported as EIO, so the exception never carries a success code.
[[noreturn]] void ThrowCopyError(const std::string& source, const std::string& target, int error) {
    throw std::filesystem::filesystem_error("cannot copy file", source, target,
                                            std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

}  // namespace

void CopyFileReplacing(const std::string& source, const std::string& target) {
    CopyFileReplacing(source, target, nullptr);
}

void CopyFileReplacing(const std::string& source, const std::string& target,
                       const std::function<void(const std::string& bytes)>& check) {
    std::string bytes;
    const FileReadResult read = ReadWholeFile(source, bytes);
    if (!read.Succeeded()) ThrowCopyError(source, target, read.error);
    if (check) check(bytes);
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) ThrowCopyError(source, target, errno);
    AtomicWriteOptions options;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    options.ownership = FileOwnership{info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
    int error = 0;
    if (!WriteFileAtomically(target, bytes, options, nullptr, nullptr, &error)) ThrowCopyError(source, target, error);
}
