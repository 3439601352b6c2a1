#pragma once
// The process-wide log writer and the log statement that feeds it.
//
// A LogRecord collects one statement's text and hands it to ILogger::Write
// when it ends. The Logger writes enabled lines into a daily file below the
// common application-data folder: <PROGRAMDATA>/<p2>/<p1>/logs/<name>/.

#include <memory>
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

// Called for every written or dropped-by-filter Error line while it lives.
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

// The process-wide logger, created on first use; it stays usable until the
// process ends.
ILogger& GetLogger();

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
