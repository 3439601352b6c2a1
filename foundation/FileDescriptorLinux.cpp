/*
 * Implements descriptor ownership and whole-buffer writes with POSIX close and write.
 */
#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

bool WriteAllBytes(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // An interrupted call retries the same remaining bytes; a short write advances past
            // only what was written.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
