#include "foundation/AtomicFile.h"

#include "foundation/FileDescriptor.h"
#include "foundation/FileText.h"
#include "foundation/OsError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Records the failure of one step; always false.
class Failure {
public:
    Failure(std::string* error, AtomicWriteStep* step) : error_(error), step_(step) {
        if (step_) *step_ = AtomicWriteStep::kNone;
    }
    bool operator()(AtomicWriteStep step, std::string text) const {
        if (error_) *error_ = std::move(text);
        if (step_) *step_ = step;
        return false;
    }

private:
    std::string* error_;
    AtomicWriteStep* step_;
};

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, const AtomicWriteOptions& options,
                         std::string* error, AtomicWriteStep* failedStep) {
    const Failure fail(error, failedStep);
    mode_t mode = options.secret ? 0600 : 0644;
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return fail(AtomicWriteStep::kCheckTarget, "Not a regular file: " + path);
        mode = existing.st_mode & 07777;
    }

    // Close-on-exec from the start: a process started meanwhile by another
    // thread must not inherit the file.
    std::string temp = path + ".tmp-XXXXXX";
    FileDescriptor file(::mkostemp(&temp[0], O_CLOEXEC));
    if (!file.IsValid()) {
        const int err = errno;
        return fail(AtomicWriteStep::kCreateTemporary, OsErrorMessage("Cannot create a temporary file beside " + path, err));
    }

    auto abandon = [&](const char* what, const std::string& name, int err) {
        file.Reset();
        ::unlink(temp.c_str());
        return fail(AtomicWriteStep::kWrite, OsErrorMessage(std::string(what) + " " + name, err));
    };
    if (::fchmod(file.Get(), mode) != 0) return abandon("Cannot set the mode of", temp, errno);
    if (!WriteAllBytes(file.Get(), bytes)) return abandon("Cannot write", temp, errno);
    if (::fsync(file.Get()) != 0) return abandon("Cannot sync", temp, errno);
    if (!file.Close()) return abandon("Cannot close", temp, errno);

    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(AtomicWriteStep::kReplace, OsErrorMessage("Cannot replace " + path, err));
    }

    // Make the rename itself durable.
    const std::string folder = FolderOfPath(path);
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.IsValid() || ::fsync(directory.Get()) != 0) {
        const int err = errno;
        return fail(AtomicWriteStep::kSyncFolder,
                    OsErrorMessage("Cannot sync the folder " + folder + " after replacing " + path, err));
    }
    return true;
}
