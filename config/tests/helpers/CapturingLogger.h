#pragma once
// A recording logger that puts itself in place of the configuration code's
// logger while it lives.

#include "config/ConfigLog.h"
#include "testsupport/RecordingLogger.h"

class CapturingLogger : public testsupport::RecordingLogger {
public:
    CapturingLogger() { SetConfigLogger(this); }
    ~CapturingLogger() override { SetConfigLogger(nullptr); }
};
