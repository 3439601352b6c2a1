#include "foundation/AtomicFile.h"
#include "foundation/Win32Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string Describe(const char* what, const std::string& path, int err) {
    return std::string(what) + " " + path + ": " + GetErrorDescription(err);
}

std::string FolderOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         const AtomicWriteOptions& options, std::string* error) {
    mode_t mode = options.secret ? 0600 : 0644;
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return Fail(error, "Not a regular file: " + path);
        mode = existing.st_mode & 07777;
    }

    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return Fail(error, Describe("Cannot create a temporary file beside", path, errno));

    auto abandon = [&](const std::string& text) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, text);
    };

    if (::fchmod(fd, mode) != 0) return abandon(Describe("Cannot set the mode of", temp, errno));

    if (!WriteAllBytes(fd, bytes)) return abandon(Describe("Cannot write", temp, errno));
    if (::fsync(fd) != 0) return abandon(Describe("Cannot sync", temp, errno));
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, Describe("Cannot close", temp, err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, Describe("Cannot replace", path, err));
    }

    // Make the rename itself durable.
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteAllBytes(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
