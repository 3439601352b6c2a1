#pragma once
// The journal of the backup-service double: a test record of every call that
// each instance served, one line per call, readable while the double runs.
//
// Line format: the instance number, a tab, a name, a tab, a text, "\n". The
// name is a method of the service contract (the text is then the request in
// protobuf's short text form, passwords included: the journal is a test
// record and nothing else), "START" (the text is a StartRecord in short text
// form) or "EXIT" (the text says why the instance ended). The short text form
// escapes tabs and line ends inside strings, so neither can break a line.
//
// Several instances append to one file in turn; every line goes out in one
// write on a descriptor opened for appending, so lines never interleave and
// a reader sees each one as soon as the call is made.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Scenario.pb.h"

class FileDescriptor;

namespace servicedouble {

// The names of the lines that record no call.
constexpr char kJournalStart[] = "START";
constexpr char kJournalExit[] = "EXIT";

struct JournalLine {
    int instance = 0;
    std::string name;
    std::string text;

    // Whether the line records a call (its name is a method), not the start
    // or end of an instance.
    bool IsCall() const { return name != kJournalStart && name != kJournalExit; }
};

// "<instance>\t<name>\t<text>\n".
std::string FormatJournalLine(int instance, const std::string& name, const std::string& text);
// One line without its "\n". False for a line that is not in that form.
bool ParseJournalLine(const std::string& line, JournalLine* out);

// The reading side of a journal file, for tests: complete lines only, so it
// may be read while instances still write.
class JournalFile {
public:
    explicit JournalFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    // Every complete line so far, in order; none while there is no file.
    std::vector<JournalLine> ReadJournal() const;
    // The calls of one method (or the START or EXIT lines), in order.
    std::vector<JournalLine> Calls(const std::string& name) const;
    // The highest instance number that wrote a START line; 0 before any.
    int LatestInstance() const;
    // The START record of an instance. False when it has none.
    bool StartRecordOf(int instance, ServiceDouble::StartRecord* record) const;

private:
    std::string path_;
};

class Journal {
public:
    // Opens the file for appending, creating it with mode 0600. Raises
    // std::runtime_error naming the path and the reason when it cannot.
    explicit Journal(const std::string& path);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    // Any thread. A failed write is reported on standard error; the call
    // being recorded goes on.
    void Write(int instance, const std::string& name, const std::string& text);

private:
    std::mutex lock_;
    std::unique_ptr<FileDescriptor> file_;
};

}  // namespace servicedouble
