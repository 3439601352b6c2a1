#include "foundation/FileText.h"

#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileReadResult Failed(FileReadStep step, int error, std::string& content) {
    content.clear();
    FileReadResult result;
    result.failedStep = step;
    result.error = error;
    return result;
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::string& content, std::size_t maximumBytes) {
    content.clear();
    // Non-blocking, so that opening a pipe with no writer cannot hold us up;
    // it is refused below as no regular file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsValid()) return Failed(FileReadStep::kOpen, errno, content);

    struct stat info;
    if (::fstat(file.Get(), &info) != 0) return Failed(FileReadStep::kInfo, errno, content);
    if (!S_ISREG(info.st_mode)) return Failed(FileReadStep::kRead, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, content);

    // The size is a hint only: the files of /proc report 0 and are read to
    // their end all the same.
    if (info.st_size > 0) {
        const std::size_t size = static_cast<std::size_t>(info.st_size);
        content.reserve(size < maximumBytes ? size : maximumBytes);
    }
    char buffer[16384];
    while (content.size() < maximumBytes) {
        const std::size_t room = maximumBytes - content.size();
        const ssize_t got = ::read(file.Get(), buffer, room < sizeof buffer ? room : sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failed(FileReadStep::kRead, errno, content);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return FileReadResult();
}
