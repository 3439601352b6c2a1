#pragma once
// Whole files read as bytes, the folder of a path, and the line ends of the
// text files that the client reads (the log, config.ini, the schedule file),
// each in one place with its rules.
//
// Paths use "/" as the separator. Pure functions apart from the file system;
// any thread may call them.

#include <cerrno>
#include <cstddef>
#include <string>

// The step of ReadWholeFile that failed.
enum class FileReadStep {
    kNone,  // nothing failed
    kOpen,  // the file could not be opened (ENOENT: there is none)
    kInfo,  // its type could not be learnt
    kRead,  // it is not a regular file (EISDIR for a folder, else EINVAL), or
            // a read failed
};

struct FileReadResult {
    FileReadStep failedStep = FileReadStep::kNone;
    int error = 0;  // the system's error number of the failed step
    bool Succeeded() const { return failedStep == FileReadStep::kNone; }
    // No file is there (ENOENT, or ENOTDIR for a path through a file): not
    // a file that exists but cannot be read.
    bool Missing() const { return failedStep == FileReadStep::kOpen && (error == ENOENT || error == ENOTDIR); }
};

constexpr std::size_t kReadWholeFileNoLimit = ~std::size_t(0);

// Replaces `content` with the bytes of the regular file at `path`, read to
// its end (so also the files of /proc, whose size reads as 0), at most
// `maximumBytes` of them. Never waits on a pipe or a device: only a regular
// file is read. On failure `content` is empty and the result says which step
// failed and why.
FileReadResult ReadWholeFile(const std::string& path, std::string& content,
                             std::size_t maximumBytes = kReadWholeFileNoLimit);

// The folder part of a path: the text before its last "/"; "/" for a path
// directly below the root; "." for a path without "/".
std::string FolderOfPath(const std::string& path);

// Every "\n" as "\r\n", as a file that Windows wrote in text mode holds it.
// A "\r" already before a "\n" is kept, so "\r\n" becomes "\r\r\n" as it
// would there.
std::string ToCrLfLineEnds(const std::string& text);
