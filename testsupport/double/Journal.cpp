#include "testsupport/double/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>

#include "foundation/FileDescriptor.h"
#include "foundation/Win32Exception.h"

namespace servicedouble {

std::string FormatJournalLine(int instance, const std::string& name, const std::string& text) {
    return std::to_string(instance) + "\t" + name + "\t" + text + "\n";
}

bool ParseJournalLine(const std::string& line, JournalLine* out) {
    const std::size_t first = line.find('\t');
    if (first == std::string::npos || first == 0) return false;
    const std::size_t second = line.find('\t', first + 1);
    if (second == std::string::npos) return false;
    int instance = 0;
    for (std::size_t i = 0; i < first; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9' || instance > 100000000) return false;
        instance = instance * 10 + (c - '0');
    }
    out->instance = instance;
    out->name = line.substr(first + 1, second - first - 1);
    out->text = line.substr(second + 1);
    return true;
}

Journal::Journal(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw std::runtime_error("Cannot open the journal " + path + ": " + GetErrorDescription(errno));
    }
}

Journal::~Journal() {
    if (fd_ >= 0) ::close(fd_);
}

void Journal::Write(int instance, const std::string& name, const std::string& text) {
    const std::string line = FormatJournalLine(instance, name, text);
    std::lock_guard<std::mutex> guard(lock_);
    if (!WriteAllBytes(fd_, line)) {
        std::cerr << "service double: journal write failed: " << GetErrorDescription(errno) << std::endl;
    }
}

}  // namespace servicedouble
