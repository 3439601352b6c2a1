/*
 * Sends messages to syslog, or to a test sink while one is set, under a source name.
 * EventLogMessage collects text in a classic-locale stream. When it is destroyed it writes the
 * text to the Logger and then builds an EventLog, whose default constructor reads the source name
 * from branding each time. Report turns the level into a priority with GetEventType and reports
 * under the mutex that the sink setter also takes.
 */
#include "foundation/EventLog.h"

#include "foundation/BrandingConfig.h"
#include "foundation/Logger.h"

#include <exception>
#include <mutex>
#include <syslog.h>

namespace {
const char kDefaultSource[] = "Kestrune";

// Guards g_sink and also keeps each openlog, syslog and closelog sequence whole.
std::mutex g_sinkMutex;
EventLogSink g_sink;

std::string SourceFromBranding() {
    try {
        BrandingConfig branding;  // lenient: a missing file gives no values
        const std::string name = branding.GetValue(kBrandingDataFolderInner, std::string());
        // An empty name would report under no source at all.
        return name.empty() ? kDefaultSource : name;
    } catch (const std::exception&) {
        // Any std::exception from reading branding falls back to the default name.
        return kDefaultSource;
    }
}
}  // namespace

EventLog::EventLog() : source_(SourceFromBranding()) {}

EventLog::EventLog(const std::string& sourceName) : source_(sourceName) {}

EventLog::~EventLog() = default;

// Warning and Error share one fixed identifier. Information ORs the event number into fixed high
// bits, so event number 7 gives 0x60000007.
bool GetEventType(int level, int eventNumber, int& priority, uint32_t& identifier) {
    switch (level) {
    case LogLevelWarning:
        priority = LOG_WARNING;
        identifier = 0xE0000004u;
        return true;
    case LogLevelError:
        priority = LOG_ERR;
        identifier = 0xE0000004u;
        return true;
    case LogLevelInformation:
        priority = LOG_INFO;
        identifier = static_cast<uint32_t>(eventNumber) | 0x60000000u;
        return true;
    default:
        return false;
    }
}

void EventLog::Report(int level, int eventNumber, const std::string& text) {
    int priority = 0;
    uint32_t identifier = 0;
    // Returns before taking the lock, so neither the sink nor syslog sees an empty text or an
    // unreported level.
    if (text.empty() || !GetEventType(level, eventNumber, priority, identifier)) return;
    // syslog keeps one process-wide source name, so reports take turns.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink) {
        g_sink(source_, priority, identifier, text);
        return;
    }
    // The ident is opened and closed around each entry so that every EventLog reports under its
    // own source name. Passing "%s" keeps percent signs in the text from acting as conversions.
    openlog(source_.c_str(), LOG_PID, LOG_USER);
    syslog(priority, "%s", text.c_str());
    closelog();
}

void SetEventLogSinkForTesting(EventLogSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

EventLogMessage::EventLogMessage() : EventLogMessage(LogLevelNone, 0) {}

EventLogMessage::EventLogMessage(int level, int eventNumber) : level_(level), eventNumber_(eventNumber) {
    stream_.imbue(std::locale::classic());
}

EventLogMessage::~EventLogMessage() {
    // A default-constructed message reaches neither the Logger nor syslog.
    if (level_ == LogLevelNone) return;
    try {
        const std::string text = stream_.str();
        // The Logger gets the text first; if it throws, the system log is not reached.
        MakeLogRecord(level_) << text;
        EventLog().Report(level_, eventNumber_, text);
    } catch (...) {
        // A message that cannot be delivered is dropped; a destructor must
        // not throw.
    }
}

void ReportUnexpectedException(const std::string& place, const std::exception& exception) {
    MakeLogRecord(LogLevelError) << "Unexpected exception thrown from " << place << ": " << exception.what();
}
