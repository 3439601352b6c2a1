/*
 * Checks how log levels map to system log priorities and event identifiers, and what the event log
 * passes on. The fixture installs a sink that appends each source, priority, identifier and text
 * to entries_, so the tests can inspect every delivered entry; a recording logger captures what
 * goes to the ordinary log alongside.
 */
#include "foundation/EventLog.h"

#include "foundation/Logger.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/ScopedBranding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <syslog.h>
#include <vector>

namespace {
struct Entry {
    std::string source;
    int priority;
    uint32_t identifier;
    std::string text;
};

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEventLogSinkForTesting([this](const std::string& source, int priority, uint32_t identifier,
                                         const std::string& text) {
            entries_.push_back({source, priority, identifier, text});
        });
    }
    // The sink's lambda captures this, so it must be removed before the fixture is destroyed.
    void TearDown() override { SetEventLogSinkForTesting(nullptr); }

    std::vector<Entry> entries_;
};

TEST_F(EventLogTest, LevelsMapToEventTypes) {
    const struct {
        int level;
        bool reported;
        int priority;
        uint32_t identifier;
    } cases[] = {
        {LogLevelWarning, true, LOG_WARNING, 0xE0000004u},
        {LogLevelError, true, LOG_ERR, 0xE0000004u},
        {LogLevelInformation, true, LOG_INFO, 0x60000000u | 17u},
        {LogLevelDebug, false, 0, 0},
        {LogLevelLog, false, 0, 0},
        {LogLevelNone, false, 0, 0},
    };
    for (const auto& c : cases) {
        int priority = 0;
        uint32_t identifier = 0;
        EXPECT_EQ(c.reported, GetEventType(c.level, 17, priority, identifier)) << c.level;
        if (!c.reported) continue;
        EXPECT_EQ(c.priority, priority);
        EXPECT_EQ(c.identifier, identifier);
    }
}

TEST_F(EventLogTest, ReportSkipsEmptyTextsAndUnmappedLevels) {
    EventLog log("Source");
    // Only the information report reaches the sink: empty text and an unmapped level are dropped,
    // and the text is passed as given with %s unexpanded.
    log.Report(LogLevelError, 0, "");
    log.Report(LogLevelDebug, 0, "debug");
    log.Report(LogLevelInformation, 5, "started %s");
    ASSERT_EQ(1u, entries_.size());
    EXPECT_EQ("Source", entries_[0].source);
    EXPECT_EQ(0x60000005u, entries_[0].identifier);
    EXPECT_EQ("started %s", entries_[0].text);
}

TEST_F(EventLogTest, MessagesDeliverOnDestructionOnlyWithALevel) {
    testsupport::ScopedRecordingLogger log;
    { EventLogMessage() << "never"; }
    { EventLogMessage(LogLevelDebug, 1) << "debug only"; }
    { EventLogMessage(LogLevelWarning, 1) << "disk " << 1234567 << " full"; }
    // A message without a level and a debug message produce no event log entry, while the warning
    // is built from all its inserted parts.
    ASSERT_EQ(1u, entries_.size());
    EXPECT_EQ("disk 1234567 full", entries_[0].text);  // classic locale
    EXPECT_EQ(LOG_WARNING, entries_[0].priority);
    EXPECT_FALSE(entries_[0].source.empty());
    // Every level but "none" reaches the logger, also those the event log
    // does not take.
    EXPECT_EQ((std::vector<std::string>{std::to_string(LogLevelDebug) + " debug only",
                                        std::to_string(LogLevelWarning) + " disk 1234567 full"}),
              log.Lines());
}

TEST(ReportUnexpectedExceptionTest, LogsPlaceAndTextAtError) {
    testsupport::ScopedRecordingLogger log;
    ReportUnexpectedException("Worker::Run", std::runtime_error("boom"));
    EXPECT_EQ(std::vector<std::string>{"Unexpected exception thrown from Worker::Run: boom"},
              log.At(LogLevelError));
    // Exactly one record is written at any level.
    EXPECT_EQ(1u, log.Records().size());
}

TEST_F(EventLogTest, SourceFallsBackWithoutABrandingName) {
    // The branding file path cannot exist, so no branding name is found and the source name falls
    // back to its default.
    testsupport::ScopedBrandingFile branding("/nonexistent-folder/Backup.Branding.config");
    EXPECT_EQ("Kestrune", EventLog().GetSourceName());
}
}  // namespace
