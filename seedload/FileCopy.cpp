#include "seedload/FileCopy.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileText.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

[[noreturn]] void ThrowFileError(const char* what, const std::string& source, const std::string& target,
                                 int error) {
    throw std::filesystem::filesystem_error(what, source, target, std::error_code(error, std::generic_category()));
}

}  // namespace

void CopyFileReplacing(const std::string& source, const std::string& target) {
    std::string bytes;
    const FileReadResult read = ReadWholeFile(source, bytes);
    if (!read.Succeeded()) ThrowFileError("cannot copy file", source, target, read.error != 0 ? read.error : EIO);
    // The copies are of files that hold the client's credentials: a new
    // copy is readable by its owner only.
    AtomicWriteOptions options;
    options.secret = true;
    std::string error;
    if (!WriteFileAtomically(target, bytes, options, &error)) {
        ThrowFileError(("cannot copy file: " + error).c_str(), source, target, EIO);
    }
}
