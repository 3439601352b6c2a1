#pragma once
// Loggers for tests. A RecordingLogger enables every level and keeps every
// record written to it, in order, with its level: hand it to a class that
// takes its logger as an argument. ScopedLoggerOverride puts a logger in
// place of the process-wide one (GetLogger, MakeLogRecord) for a scope, and
// ScopedRecordingLogger is a RecordingLogger that does so for its lifetime:
// the one way for a test to see what code logs through the process-wide
// logger.

#include "foundation/Logger.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingLogger : public ILogger {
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
    void Write(int level, const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.emplace_back(level, text);
    }
    bool IsEnabled(int) override { return true; }
    void ClearFlag() override {}
    void SetFlag() override {}
    void SetRetention(int, int) override {}
    void RotateNow() override {}

    // Every record, in order: its level and its text.
    std::vector<std::pair<int, std::string>> Records() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    // Every record as "<level> <text>".
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> lines;
        for (const auto& record : records_) lines.push_back(std::to_string(record.first) + " " + record.second);
        return lines;
    }
    // The texts written at one level.
    std::vector<std::string> At(int level) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& record : records_) {
            if (record.first == level) texts.push_back(record.second);
        }
        return texts;
    }
    // True when any record, at any level, holds `text`.
    bool AnyContains(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& record : records_) {
            if (record.second.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, std::string>> records_;
};

// Puts `logger` in place of the process-wide logger while it lives and puts
// back whatever was in place before (overrides nest). The logger must outlive
// every record made meanwhile: join threads that log before this goes.
class ScopedLoggerOverride {
public:
    explicit ScopedLoggerOverride(ILogger& logger) : previous_(SetLoggerForTesting(&logger)) {}
    ~ScopedLoggerOverride() { SetLoggerForTesting(previous_); }
    ScopedLoggerOverride(const ScopedLoggerOverride&) = delete;
    ScopedLoggerOverride& operator=(const ScopedLoggerOverride&) = delete;

private:
    ILogger* previous_;
};

// A RecordingLogger in place of the process-wide logger for its lifetime.
class ScopedRecordingLogger : public RecordingLogger {
public:
    ScopedRecordingLogger() : override_(*this) {}

private:
    ScopedLoggerOverride override_;
};

}  // namespace testsupport
