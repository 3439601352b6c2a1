// Placeholder until the file-writing logger lands: records are formatted and
// dropped.
#include "foundation/Logger.h"

#include <iostream>

ILogger::~ILogger() = default;

namespace {
class NullLogger : public ILogger {
public:
    void SetLevel(const std::string&) override {}
    void SetLevel(int) override {}
    void SetHandlerTextA(const std::string&) override {}
    void SetHandlerTextB(const std::string&) override {}
    void SetErrorHandler(std::weak_ptr<ILogErrorHandler>) override {}
    void SetIncludeFilter(const std::string&) override {}
    void SetExcludeFilter(const std::string&) override {}
    void SetName(const std::string&) override {}
    void SetHeader(const std::string&) override {}
    void SetCreateDirectory(bool) override {}
    void Write(int, const std::string&) override {}
    bool IsEnabled(int level) override { return level >= 0 && level <= 4; }
    void ClearFlag() override {}
    void SetFlag() override {}
    void SetRetention(int, int) override {}
    void RotateNow() override {}
};
}  // namespace

ILogger& GetLogger() {
    static NullLogger* logger = new NullLogger;
    return *logger;
}

LogRecord::LogRecord(ILogger& logger, int level) : logger_(&logger), level_(level) {}
LogRecord::LogRecord(LogRecord&& other) noexcept
    : logger_(other.logger_), level_(other.level_), stream_(std::move(other.stream_)) {
    other.moved_ = true;
}
LogRecord::~LogRecord() {
    if (!moved_) logger_->Write(level_, stream_.str());
}
LogRecord MakeLogRecord(int level) { return LogRecord(GetLogger(), level); }
