#include "testsupport/double/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>

#include "foundation/FileDescriptor.h"
#include "foundation/NumberScan.h"
#include "foundation/OsError.h"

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
    if (!ReadInteger(std::string_view(line).substr(0, first), kWholeDigits, instance)) return false;
    out->instance = instance;
    out->name = line.substr(first + 1, second - first - 1);
    out->text = line.substr(second + 1);
    return true;
}

Journal::Journal(const std::string& path) : file_(std::make_unique<FileDescriptor>()) {
    file_->Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!file_->IsValid()) throw std::runtime_error(OsErrorMessage("Cannot open the journal " + path, errno));
}

Journal::~Journal() = default;

void Journal::Write(int instance, const std::string& name, const std::string& text) {
    const std::string line = FormatJournalLine(instance, name, text);
    std::lock_guard<std::mutex> guard(lock_);
    if (!WriteAllBytes(file_->Get(), line)) {
        std::cerr << "service double: " << OsErrorMessage("journal write failed", errno) << std::endl;
    }
}

}  // namespace servicedouble
