#pragma once
// The process-wide log writer and the log statement that feeds it.
//
// A LogRecord collects one statement's text and hands it to ILogger::Write
// when it ends. The Logger writes enabled lines into a daily file below the
// common application-data folder: <PROGRAMDATA>/<p2>/<p1>/logs/<name>/.

#include "foundation/LogFile.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

// Log levels, a plain int in every interface.
enum LogLevel {
    LogLevelDebug = 0,
    LogLevelWarning = 1,
    LogLevelError = 2,
    LogLevelInformation = 3,
    LogLevelLog = 4,
    LogLevelNone = 5,
};

// The level of a name ("Debug", "Warning", "Error", "Information", "Log");
// 5 for any other text. Case-sensitive.
int LogLevelFromName(const std::string& name);
// "D", "W", "E", "I", "L", "N", or "Undefined" for any other level.
std::string LogLevelLetter(int level);

// Called for every enabled Error line, also one that no file receives (no
// log name yet, or filtered out). The logger holds it by a weak reference.
class ILogErrorHandler {
public:
    virtual ~ILogErrorHandler() = default;
    virtual void HandleError(const std::string& textA, const std::string& textB,
                             const std::string& message, int code) = 0;
};

class ILogger {
public:
    virtual ~ILogger();
    virtual void SetLevel(const std::string& name) = 0;
    virtual void SetLevel(int level) = 0;
    virtual void SetHandlerTextA(const std::string& text) = 0;
    virtual void SetHandlerTextB(const std::string& text) = 0;
    virtual void SetErrorHandler(std::weak_ptr<ILogErrorHandler> handler) = 0;
    virtual void SetIncludeFilter(const std::string& text) = 0;
    virtual void SetExcludeFilter(const std::string& text) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetHeader(const std::string& text) = 0;
    virtual void SetCreateDirectory(bool create) = 0;
    virtual void Write(int level, const std::string& text) = 0;
    virtual bool IsEnabled(int level) = 0;
    virtual void ClearFlag() = 0;
    virtual void SetFlag() = 0;
    virtual void SetRetention(int days, int maximumMiB) = 0;
    virtual void RotateNow() = 0;
};

// The one implementation of ILogger.
//
// Nothing is written until a level (at most Log) and a name are set. Lines
// go to GetLogDirectory(name)/<name>_YYYY_MM_DD.log, each ending in "\r\n"
// (so does every "\n" inside a text). A file is used for 86400 seconds from
// its opening, then closed with "Logging will be continued in the next file"
// and a new one begun.
class Logger : public ILogger {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using ThreadIdSource = std::function<unsigned long()>;

    static std::unique_ptr<Logger> Create();
    ~Logger() override;

    void SetLevel(const std::string& name) override;
    void SetLevel(int level) override;
    void SetHandlerTextA(const std::string& text) override;
    void SetHandlerTextB(const std::string& text) override;
    void SetErrorHandler(std::weak_ptr<ILogErrorHandler> handler) override;
    void SetIncludeFilter(const std::string& text) override;
    void SetExcludeFilter(const std::string& text) override;
    void SetName(const std::string& name) override;
    // The header line begins the next file (also the current one, when it
    // is already open, at the next line).
    void SetHeader(const std::string& text) override;
    void SetCreateDirectory(bool create) override;
    // A failure to create the log folder or to convert the time leaves as an
    // exception; a file that cannot be opened drops the line (the first such
    // failure is reported on standard error) and the next Write tries again.
    void Write(int level, const std::string& text) override;
    bool IsEnabled(int level) override;
    void ClearFlag() override;
    void SetFlag() override;
    // Deletes old files from the log folder, never the open file, by one of
    // two policies: with maximumMiB 0 by age (PruneByAge), otherwise by size
    // (PruneBySize). Never throws: a failure is logged. An empty name or a
    // negative limit prunes nothing.
    void SetRetention(int days, int maximumMiB) override;
    // Closes the current file and renames it with "_<seconds>" before its
    // extension; an existing file is never replaced.
    void RotateNow() override;

    // Closes the file; the next Write opens it again.
    void Close();

    // Seams: where "now" and the thread id come from. The programs keep the
    // system clock and the kernel's thread id.
    void SetClock(Clock clock);
    void SetThreadIdSource(ThreadIdSource source);

    // The path of the file opened last (empty before the first).
    std::string GetCurrentPath();

private:
    Logger();
    bool IsFilteredOut(const std::string& text);
    std::string GetLogFilePath(const std::string& name, bool create, std::int64_t* fileStart);
    std::string FormatLine(int level, const std::string& text, std::chrono::system_clock::time_point now);
    void WriteLine(int level, const std::string& text, std::chrono::system_clock::time_point now);
    bool OpenFile(const std::string& path, int& error);
    void CloseFile();
    std::chrono::system_clock::time_point Now();
    // Deletes every entry of `folder` last written at least `days` days
    // before `now` (seconds); a folder that is not empty stays.
    void PruneByAge(const std::string& folder, std::int64_t now, int days);
    // Deletes the oldest regular files of `folder` beyond `maximumMiB` MiB;
    // the newest file is always kept, even when it alone is larger.
    void PruneBySize(const std::string& folder, int maximumMiB);

    int threshold_ = LogLevelNone;
    std::string handlerTextA_;
    std::string handlerTextB_;
    std::weak_ptr<ILogErrorHandler> errorHandler_;
    std::string includeFilter_;
    std::string excludeFilter_;
    std::string name_;
    AppendFile file_;
    std::string currentPath_;
    bool createDirectory_ = true;
    std::recursive_mutex lock_;
    bool flag_ = true;
    std::int64_t fileStart_ = 0;
    int retentionDays_ = 30;
    int retentionMaximumMiB_ = 0;
    std::string header_;
    bool headerWritten_ = true;
    bool openFailureReported_ = false;
    Clock clock_;
    ThreadIdSource threadId_;
};

// "<name>_YYYY_MM_DD.log" for the local date of `when`; "<name>.log" when the
// local date cannot be computed.
std::string MakeLogFileName(const std::string& name, std::time_t when);

// The process-wide logger, created on first use. It stays usable until the
// process ends: at exit its file is closed, but the instance is never freed,
// so a thread that still logs meanwhile reopens the file. While a test has
// put another logger in its place (SetLoggerForTesting), that one.
ILogger& GetLogger();

// `logger` when one is handed in, else GetLogger(): the default of every
// class that takes its logger as an argument (null meaning the
// process-wide one), resolved at each use.
ILogger& LoggerOrDefault(ILogger* logger);

// Puts `logger` in place of the process-wide logger for every later
// GetLogger() and MakeLogRecord, until called again; nullptr gives the
// process-wide Logger back. Returns the logger that was in place before
// (nullptr for the process-wide one), so that overrides nest. For tests
// (testsupport::ScopedLoggerOverride); the programs never call it. The
// logger must outlive every record made while it is in place: a test puts
// it in place before it starts threads that log, and back after joining
// them. Classes that take their logger as an argument need none of this.
ILogger* SetLoggerForTesting(ILogger* logger);

// One log statement. Text streamed in is dropped when the level is disabled;
// the destructor hands the collected text to the logger once.
class LogRecord {
public:
    LogRecord(ILogger& logger, int level);
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;
    LogRecord(LogRecord&& other) noexcept;
    ~LogRecord();

    template <typename T>
    LogRecord& operator<<(const T& value) {
        if (logger_->IsEnabled(level_)) stream_ << value;
        return *this;
    }

private:
    ILogger* logger_;
    int level_;
    std::ostringstream stream_;
    bool moved_ = false;
};

// A record on the process-wide logger.
LogRecord MakeLogRecord(int level);
