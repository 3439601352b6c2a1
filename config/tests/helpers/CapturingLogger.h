#pragma once
// A logger for tests: keeps every record written to it, and puts itself in
// place of the configuration code's logger while it lives.

#include "config/ConfigLog.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CapturingLogger : public ILogger {
public:
    CapturingLogger() { SetConfigLogger(this); }
    ~CapturingLogger() override { SetConfigLogger(nullptr); }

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
