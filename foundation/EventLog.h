#pragma once
// Messages for the system log. An EventLogMessage is composed like a log
// record; when it ends it goes both to the Logger and to the system log
// under the source name (branding parameter 1, else "Kestrune").
//
// On Linux the system log is syslog: Warning, Error and Information map to
// LOG_WARNING, LOG_ERR and LOG_INFO; other levels are not reported there.

#include <cstdint>
#include <functional>
#include <locale>
#include <sstream>
#include <string>

class EventLog {
public:
    // The source name comes from the program's branding file.
    EventLog();
    explicit EventLog(const std::string& sourceName);
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    virtual ~EventLog();

    // Reports one entry; nothing for an empty text or a level that has no
    // event type.
    void Report(int level, int eventNumber, const std::string& text);

    const std::string& GetSourceName() const { return source_; }

private:
    std::string source_;
};

// The system-log priority and the event identifier of a level; false for a
// level that is not reported.
bool GetEventType(int level, int eventNumber, int& priority, uint32_t& identifier);

// Receives every reported entry instead of syslog, while set. For tests;
// the programs never call it. An empty function restores syslog.
using EventLogSink = std::function<void(const std::string& source, int priority, uint32_t identifier,
                                        const std::string& text)>;
void SetEventLogSinkForTesting(EventLogSink sink);

class EventLogMessage {
public:
    // Level 5 and event number 0: delivers nothing.
    EventLogMessage();
    EventLogMessage(int level, int eventNumber);
    EventLogMessage(const EventLogMessage&) = delete;
    EventLogMessage& operator=(const EventLogMessage&) = delete;
    // Delivers the text to the Logger and the system log.
    ~EventLogMessage();

    template <typename T>
    EventLogMessage& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

private:
    int level_;
    int eventNumber_;
    std::ostringstream stream_;
};

// Logs at Error: "Unexpected exception thrown from <place>: <what>".
void ReportUnexpectedException(const std::string& place, const std::exception& exception);
