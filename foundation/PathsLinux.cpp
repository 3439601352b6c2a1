#include "foundation/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include <vector>

std::string GetCommonAppDataDirectory() {
    const char* value = std::getenv("PROGRAMDATA");
    if (value != nullptr && *value != '\0') return value;
    return "/var/lib";
}

std::string GetModulePath() {
    // The link's length is not known in advance: grow the buffer until the
    // whole target fits.
    std::vector<char> buffer(260);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() + 260);
    }
}
