/*
 * Turns log statements into timestamped lines in a daily file, every method serialised by one
 * recursive mutex so Write can re-enter it. A LogRecord collects text only while its level is
 * enabled and passes it to Write from its destructor. Write rolls the file after a day, writes any
 * pending header, and passes Error lines to the weakly held handler. SetRetention prunes the
 * folder, sparing the open file, and GetLogger builds the process-wide instance once and never
 * frees it.
 */
#include "foundation/Logger.h"

#include "foundation/Exception.h"
#include "foundation/FileText.h"
#include "foundation/OsError.h"
#include "foundation/Paths.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <locale>
#include <stdexcept>
#include <vector>

namespace {

const std::int64_t kSecondsPerDay = 86400;

struct TimeParts {
    std::int64_t seconds;
    long microseconds;
};

// Floors to whole seconds so the microseconds stay in 0..999999 before the epoch too: -1.5 s is
// -1500000 microseconds, giving -1 and -500000, adjusted to -2 and 500000.
TimeParts ToUnixSecondsAndMicroseconds(std::chrono::system_clock::time_point when) {
    std::int64_t micro =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    std::int64_t seconds = micro / 1000000;
    long fraction = static_cast<long>(micro % 1000000);
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    return {seconds, fraction};
}

bool ToLocalTime(std::int64_t seconds, std::tm& out) {
    std::time_t t = static_cast<std::time_t>(seconds);
    return ::localtime_r(&t, &out) != nullptr;
}

}  // namespace

int LogLevelFromName(const std::string& name) {
    static const char* const kNames[] = {"Debug", "Warning", "Error", "Information", "Log"};
    for (int level = 0; level < 5; ++level) {
        if (name == kNames[level]) return level;
    }
    return LogLevelNone;
}

std::string LogLevelLetter(int level) {
    static const char* const kLetters[] = {"D", "W", "E", "I", "L", "N"};
    if (level < 0 || level > 5) return "Undefined";
    return kLetters[level];
}

ILogger::~ILogger() = default;

std::string MakeLogFileName(const std::string& name, std::time_t when) {
    std::tm local{};
    if (!ToLocalTime(when, local)) return name + ".log";
    char date[32];
    std::snprintf(date, sizeof(date), "_%04d_%02d_%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return name + date;
}

Logger::Logger()
    : clock_([] { return std::chrono::system_clock::now(); }),
      threadId_([] { return CurrentThreadId(); }) {}

std::unique_ptr<Logger> Logger::Create() { return std::unique_ptr<Logger>(new Logger()); }

Logger::~Logger() { CloseFile(); }

void Logger::SetLevel(const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int level = LogLevelFromName(name);
    if (level != LogLevelNone) threshold_ = level;
}

void Logger::SetLevel(int level) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Any int is accepted; 5 or more disables every level, since IsEnabled also caps the level at
    // Log.
    threshold_ = level;
}

void Logger::SetHandlerTextA(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handlerTextA_ = text;
}

void Logger::SetHandlerTextB(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handlerTextB_ = text;
}

void Logger::SetErrorHandler(std::weak_ptr<ILogErrorHandler> handler) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    errorHandler_ = std::move(handler);
}

void Logger::SetIncludeFilter(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    includeFilter_ = text;
}

void Logger::SetExcludeFilter(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    excludeFilter_ = text;
}

void Logger::SetName(const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    name_ = name;
}

void Logger::SetHeader(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    header_ = text;
    // Clearing headerWritten_ puts the header before the next written line, in an open file too;
    // it starts true, so no header line appears until one is set.
    headerWritten_ = false;
}

void Logger::SetCreateDirectory(bool create) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    createDirectory_ = create;
}

void Logger::ClearFlag() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    flag_ = false;
}

void Logger::SetFlag() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    flag_ = true;
}

bool Logger::IsEnabled(int level) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // With threshold Warning (1), Debug (0) is dropped while Error (2) and Log (4) pass; None (5)
    // never passes.
    return level <= LogLevelLog && level >= threshold_;
}

void Logger::SetClock(Clock clock) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    clock_ = std::move(clock);
}

void Logger::SetThreadIdSource(ThreadIdSource source) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    threadId_ = std::move(source);
}

std::string Logger::GetCurrentPath() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return currentPath_;
}

std::chrono::system_clock::time_point Logger::Now() { return clock_(); }

bool Logger::IsFilteredOut(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Threshold Log turns both filters off; otherwise exclusion is checked first, so a text
    // holding both strings is dropped.
    if (threshold_ == LogLevelLog) return false;
    if (!excludeFilter_.empty() && text.find(excludeFilter_) != std::string::npos) return true;
    if (!includeFilter_.empty() && text.find(includeFilter_) == std::string::npos) return true;
    return false;
}

// May create the folder, which can throw; the name's date and *fileStart come from one clock
// reading.
std::string Logger::GetLogFilePath(const std::string& name, bool create, std::int64_t* fileStart) {
    std::string folder = GetLogDirectory(name, create);
    std::int64_t now = ToUnixSecondsAndMicroseconds(Now()).seconds;
    if (fileStart != nullptr) *fileStart = now;
    return JoinPath(folder, MakeLogFileName(name, static_cast<std::time_t>(now)));
}

std::string Logger::FormatLine(int level, const std::string& text,
                               std::chrono::system_clock::time_point now) {
    TimeParts parts = ToUnixSecondsAndMicroseconds(now);
    std::tm local{};
    if (!ToLocalTime(parts.seconds, local)) {
        throw std::runtime_error("could not convert calendar time to local time");
    }
    char stamp[64];
    // The stamp is "[YYYY-MM-DD hh:mm:ss" (20 characters), extended by ".uuuuuu" only when the
    // microseconds are not 0; a line reads "[stamp] [E] [00042] text".
    int length = std::snprintf(stamp, sizeof(stamp), "[%04d-%02d-%02d %02d:%02d:%02d",
                               local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec);
    if (parts.microseconds != 0) {
        std::snprintf(stamp + length, sizeof(stamp) - length, ".%06ld", parts.microseconds);
    }
    char thread[32];
    std::snprintf(thread, sizeof(thread), "[%05lu] ", threadId_());
    std::string line(stamp);
    line += "] [";
    line += LogLevelLetter(level);
    line += "] ";
    line += thread;
    line += text;
    line += '\n';
    return ToCrLfLineEnds(line);
}

void Logger::WriteLine(int level, const std::string& text, std::chrono::system_clock::time_point now) {
    // A failed write loses this line only; the next one tries again.
    file_.Append(FormatLine(level, text, now));
}

bool Logger::OpenFile(const std::string& path, int& error) { return file_.Open(path, error); }

void Logger::CloseFile() { file_.Close(); }

void Logger::Write(int level, const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!IsEnabled(level)) return;

    // With no name or a filtered-out text no file is touched, but an Error still reaches the
    // handler below.
    if (!name_.empty() && !IsFilteredOut(text)) {
        auto now = Now();
        std::int64_t seconds = ToUnixSecondsAndMicroseconds(now).seconds;
        // True once at least 86400 seconds passed since opening: opened at 1000 s, a write at
        // 87400 s gives 86400 > 86399 and rolls. fileStart_ starts at 0, so the first Write passes
        // here.
        if (seconds - fileStart_ > kSecondsPerDay - 1) {
            if (file_.IsOpen()) {
                WriteLine(level, "Logging will be continued in the next file", now);
                CloseFile();
                headerWritten_ = false;
            }
            fileStart_ = 0;
        }
        if (!file_.IsOpen()) {
            // fileStart_ is set even when the open fails, so the next Write retries the open
            // without the day check firing.
            currentPath_ = GetLogFilePath(name_, createDirectory_, &fileStart_);
            int error = 0;
            if (OpenFile(currentPath_, error)) {
                openFailureReported_ = false;
            } else if (!openFailureReported_) {
                // Said once, not for every lost line, until an open succeeds.
                std::cerr << OsErrorMessage("Failed to open log file " + currentPath_, error) << std::endl;
                openFailureReported_ = true;
            }
        }
        // A file that could not be opened loses the line; the next Write
        // tries to open it again.
        if (file_.IsOpen()) {
            if (!headerWritten_) {
                WriteLine(level, header_, now);
                headerWritten_ = true;
            }
            WriteLine(level, text, now);
        }
    }

    if (level == LogLevelError) {
        // A handler already destroyed is skipped; the call runs with lock_ held.
        if (std::shared_ptr<ILogErrorHandler> handler = errorHandler_.lock()) {
            handler->HandleError(handlerTextA_, handlerTextB_, text, kErrorGeneral);
        }
    }
}

void Logger::SetRetention(int days, int maximumMiB) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    retentionDays_ = days;
    retentionMaximumMiB_ = maximumMiB;
    // Without a name the folder would be the logs root, shared by every log.
    if (name_.empty()) return;
    if (days < 0 || maximumMiB < 0) {
        LogRecord(*this, LogLevelWarning) << "[Logger] Log retention skipped: negative limit (" << days
                                          << " days, " << maximumMiB << " MiB)";
        return;
    }

    try {
        // The same folder Write uses; a failure to create or list it becomes the warning below.
        const std::string folder = FolderOfPath(GetLogFilePath(name_, createDirectory_, nullptr));
        if (maximumMiB == 0) {
            // 0 MiB selects the age policy; with days 0 every entry written at or before now goes,
            // except the open file.
            PruneByAge(folder, ToUnixSecondsAndMicroseconds(Now()).seconds, days);
        } else {
            PruneBySize(folder, maximumMiB);
        }
    } catch (const std::exception& e) {
        LogRecord(*this, LogLevelWarning) << "[Logger] Log retention failed: " << e.what();
    }
}

void Logger::PruneByAge(const std::string& folder, std::int64_t now, int days) {
    // The open file is never deleted: writes to it would be lost.
    FileIdentity openFile;
    const bool haveOpen = file_.GetIdentity(openFile);
    VisitFolderEntries(folder, [&](const FolderEntry& entry) {
        // Kept while younger than days*86400 seconds: with 30 days, an entry written 2591999 s ago
        // stays and one 2592000 s ago goes.
        if (now - entry.writtenSeconds < static_cast<std::int64_t>(days) * kSecondsPerDay) return;
        if (haveOpen && entry.identity == openFile) return;
        // Not limited to regular files: links and empty folders are removed too, and every failure
        // is ignored.
        std::error_code ignored;
        std::filesystem::remove(entry.path, ignored);  // a folder that is not empty stays
    });
}

void Logger::PruneBySize(const std::string& folder, int maximumMiB) {
    FileIdentity openFile;
    const bool haveOpen = file_.GetIdentity(openFile);
    struct FileEntry {
        FolderEntry file;
        bool open;
    };
    std::vector<FileEntry> files;
    VisitFolderEntries(folder, [&](const FolderEntry& entry) {
        // The open file is marked rather than left out, so its size still counts against the
        // budget.
        if (entry.regular) files.push_back({entry, haveOpen && entry.identity == openFile});
    });
    std::stable_sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.file.writtenSeconds != b.file.writtenSeconds) return a.file.writtenSeconds < b.file.writtenSeconds;
        return a.file.writtenNanoseconds < b.file.writtenNanoseconds;
    });
    // The newest files are kept while they fit; the one that crosses the
    // budget is kept too.
    std::int64_t budget = static_cast<std::int64_t>(maximumMiB) * 1048576;
    std::size_t kept = files.size();
    while (kept > 0 && budget > 0) {
        --kept;
        budget -= files[kept].file.size;
    }
    // Counts down from kept-1 to 0 without wrapping the unsigned index.
    for (std::size_t i = kept; i-- > 0;) {
        if (files[i].open) continue;  // writes to it would be lost
        std::error_code ignored;
        std::filesystem::remove(files[i].file.path, ignored);
    }
}

// Nothing is renamed before a first file was opened, since the empty path has no dot; the next
// Write opens a fresh file under the day's name.
void Logger::RotateNow() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (file_.IsOpen()) {
        CloseFile();
        headerWritten_ = false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string::size_type dot = currentPath_.find_last_of('.');
        if (dot == std::string::npos) continue;
        // "<name>_YYYY_MM_DD.log" becomes "<name>_YYYY_MM_DD_<seconds>.log"; a taken target is
        // tried again, up to five times, with the clock read anew.
        std::string target = currentPath_.substr(0, dot) + "_" +
                             std::to_string(ToUnixSecondsAndMicroseconds(Now()).seconds) + currentPath_.substr(dot);
        if (RenameNoReplace(currentPath_, target)) return;
    }
}

void Logger::Close() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CloseFile();
}

namespace {

std::atomic<Logger*> processLogger{nullptr};
// A test's logger in place of the process-wide one.
std::atomic<ILogger*> overrideLogger{nullptr};

// At exit the file is closed, but the logger itself stays: threads that still
// log while the process ends must not meet a freed object. They reopen the
// file; every line is written straight through, so nothing is lost.
void CloseProcessLogger() {
    if (Logger* logger = processLogger.load()) logger->Close();
}

}  // namespace

ILogger& GetLogger() {
    if (ILogger* logger = overrideLogger.load()) return *logger;
    // Built once even under concurrent first calls, and released from its unique_ptr so it is
    // never deleted.
    static Logger* instance = [] {
        Logger* logger = Logger::Create().release();
        processLogger.store(logger);
        std::atexit(CloseProcessLogger);
        return logger;
    }();
    return *instance;
}

ILogger& LoggerOrDefault(ILogger* logger) { return logger != nullptr ? *logger : GetLogger(); }

// exchange hands back the previous override atomically, so nested overrides restore one another in
// order.
ILogger* SetLoggerForTesting(ILogger* logger) { return overrideLogger.exchange(logger); }

LogRecord::LogRecord(ILogger& logger, int level) : logger_(&logger), level_(level) {
    // Numbers never follow the user's locale (no digit grouping).
    stream_.imbue(std::locale::classic());
}

LogRecord::LogRecord(LogRecord&& other) noexcept
    : logger_(other.logger_), level_(other.level_), stream_(std::move(other.stream_)) {
    other.moved_ = true;
}

LogRecord::~LogRecord() {
    if (moved_) return;
    std::string text = stream_.str();
    try {
        logger_->Write(level_, text);
    } catch (const std::exception&) {
        std::cerr << "Failed to log message: [" << LogLevelLetter(level_) << "] " << text << std::endl;
    }
}

// Returned by value, so text streamed into the temporary is written when it is destroyed at the
// end of the statement.
LogRecord MakeLogRecord(int level) { return LogRecord(GetLogger(), level); }
