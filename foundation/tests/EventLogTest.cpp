#include "foundation/EventLog.h"

#include "config/BrandingConfig.h"
#include "foundation/Logger.h"
#include "foundation/tests/helpers/LogCapture.h"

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
    log.Report(LogLevelError, 0, "");
    log.Report(LogLevelDebug, 0, "debug");
    log.Report(LogLevelInformation, 5, "started %s");
    ASSERT_EQ(1u, entries_.size());
    EXPECT_EQ("Source", entries_[0].source);
    EXPECT_EQ(0x60000005u, entries_[0].identifier);
    EXPECT_EQ("started %s", entries_[0].text);
}

TEST_F(EventLogTest, MessagesDeliverOnDestructionOnlyWithALevel) {
    LogCapture log;
    { EventLogMessage() << "never"; }
    { EventLogMessage(LogLevelDebug, 1) << "debug only"; }
    { EventLogMessage(LogLevelWarning, 1) << "disk " << 1234567 << " full"; }
    ASSERT_EQ(1u, entries_.size());
    EXPECT_EQ("disk 1234567 full", entries_[0].text);  // classic locale
    EXPECT_EQ(LOG_WARNING, entries_[0].priority);
    EXPECT_FALSE(entries_[0].source.empty());
    // Every level but "none" reaches the logger, also those the event log
    // does not take.
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("debug only")) << text;
    EXPECT_NE(std::string::npos, text.find("disk 1234567 full")) << text;
    EXPECT_EQ(std::string::npos, text.find("never")) << text;
}

TEST(ReportUnexpectedExceptionTest, LogsPlaceAndTextAtError) {
    LogCapture log;
    ReportUnexpectedException("Worker::Run", std::runtime_error("boom"));
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("[E]")) << text;
    EXPECT_NE(std::string::npos, text.find("Unexpected exception thrown from Worker::Run: boom")) << text;
}

TEST_F(EventLogTest, SourceFallsBackWithoutABrandingName) {
    const std::string previous = GetDefaultBrandingConfigPath();
    SetDefaultBrandingConfigPathForTesting("/nonexistent-folder/Backup.Branding.config");
    EXPECT_EQ("Kestrune", EventLog().GetSourceName());
    SetDefaultBrandingConfigPathForTesting(previous);
}
}  // namespace
