/*
 * Holds an atomically swapped logger for configuration records, falling back to the process-wide
 * logger whenever none is set.
 */
#include "config/ConfigLog.h"

#include <atomic>

namespace {
std::atomic<ILogger*> g_logger{nullptr};
}  // namespace

ILogger& GetConfigLogger() {
    ILogger* logger = g_logger.load();
    return logger ? *logger : GetLogger();
}

void SetConfigLogger(ILogger* logger) { g_logger.store(logger); }

LogRecord MakeConfigLogRecord(int level) { return LogRecord(GetConfigLogger(), level); }
