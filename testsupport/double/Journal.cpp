/*
 * Writes and reads the double's journal. Journal formats each line first, then appends it under a
 * mutex with a single WriteAllBytes call; a failed write goes to standard error and the caller
 * carries on. JournalFile keeps no state but the path: each query rereads the whole file, splits
 * it at "\n" and parses every complete line. Calls, LatestInstance and StartRecordOf all filter
 * that fresh read, so each one also sees lines written since the last query.
 */
#include "testsupport/double/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <stdexcept>

#include <google/protobuf/text_format.h>

#include "foundation/FileDescriptor.h"
#include "foundation/FileText.h"
#include "foundation/NumberScan.h"
#include "foundation/OsError.h"

namespace servicedouble {

std::string FormatJournalLine(int instance, const std::string& name, const std::string& text) {
    return std::to_string(instance) + "\t" + name + "\t" + text + "\n";
}

// Only the first two tabs split the line, so the text may hold further tabs: "3\tSTART\ta\tb"
// gives instance 3, name "START" and text "a\tb". An empty instance field, fewer than two tabs, or
// an instance field that ReadInteger rejects all give false; the name may be empty.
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
    // O_APPEND puts every write at the current end, even with several processes appending to one
    // file. The mode applies only when the file is created.
    file_->Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!file_->IsValid()) throw std::runtime_error(OsErrorMessage("Cannot open the journal " + path, errno));
}

Journal::~Journal() = default;

void Journal::Write(int instance, const std::string& name, const std::string& text) {
    const std::string line = FormatJournalLine(instance, name, text);
    // The line is built before the lock is taken, so the lock covers just the write and lines from
    // threads of one process cannot interleave.
    std::lock_guard<std::mutex> guard(lock_);
    if (!WriteAllBytes(file_->Get(), line)) {
        std::cerr << "service double: " << OsErrorMessage("journal write failed", errno) << std::endl;
    }
}

std::vector<JournalLine> JournalFile::ReadJournal() const {
    std::string text;
    ReadWholeFile(path_, text);  // none yet: no lines
    std::vector<JournalLine> lines;
    std::size_t start = 0;
    // A line still being written has no "\n" yet and is left for later.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        JournalLine line;
        // Complete lines that do not parse are dropped without notice.
        if (ParseJournalLine(text.substr(start, end - start), &line)) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<JournalLine> JournalFile::Calls(const std::string& name) const {
    std::vector<JournalLine> calls;
    for (JournalLine& line : ReadJournal()) {
        if (line.name == name) calls.push_back(std::move(line));
    }
    return calls;
}

int JournalFile::LatestInstance() const {
    int latest = 0;
    // Takes the highest number, not the last START line, so instances that start out of order
    // still give the newest number.
    for (const JournalLine& line : Calls(kJournalStart)) latest = std::max(latest, line.instance);
    return latest;
}

bool JournalFile::StartRecordOf(int instance, ServiceDouble::StartRecord* record) const {
    // The first START line of that instance wins, and its text decides the result through the
    // text-format parser.
    for (const JournalLine& line : Calls(kJournalStart)) {
        if (line.instance == instance) return google::protobuf::TextFormat::ParseFromString(line.text, record);
    }
    return false;
}

}  // namespace servicedouble
