#pragma once
// The logger that the configuration code (config.ini, the typed setting
// getters) writes its records to: the process-wide logger, unless another
// has been put in its place (tests use this to see the warnings).

#include "foundation/Logger.h"

ILogger& GetConfigLogger();
// Routes the records to `logger` until called again; nullptr restores the
// process-wide logger. The logger must outlive its use.
void SetConfigLogger(ILogger* logger);
// A record on GetConfigLogger().
LogRecord MakeConfigLogRecord(int level);
