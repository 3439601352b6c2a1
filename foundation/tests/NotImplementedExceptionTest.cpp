/*
 * Checks that building each of the two self-logging exception types sends one Error line through
 * the process-wide logger's error handler, and that each keeps its code and its what() text. The
 * fixture installs a recording handler and sets the level to Warning before each test. Afterwards
 * it turns the logger off and detaches the handler, so this shared logger state does not carry
 * over into other tests.
 */
#include "foundation/InternalLogicConsistencyException.h"
#include "foundation/Logger.h"
#include "foundation/NotImplementedException.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps only the message argument of each reported error, in call order, so a test can compare the
// whole list at once.
class RecordingHandler : public ILogErrorHandler {
public:
    void HandleError(const std::string&, const std::string&, const std::string& message, int) override {
        messages.push_back(message);
    }
    std::vector<std::string> messages;
};

// Catches the Error lines of the process-wide logger through its error
// handler; no log name is set, so no file is written.
class SelfLoggingExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetLogger().SetErrorHandler(handler_);
        GetLogger().SetLevel(LogLevelWarning);
    }
    void TearDown() override {
        GetLogger().SetLevel(LogLevelNone);
        // An empty weak_ptr detaches the recorder, so the next test starts with no handler in
        // place.
        GetLogger().SetErrorHandler(std::weak_ptr<ILogErrorHandler>());
    }
    std::shared_ptr<RecordingHandler> handler_ = std::make_shared<RecordingHandler>();
};

TEST_F(SelfLoggingExceptionTest, NotImplementedLogsItsOperation) {
    try {
        throw NotImplementedException("BackupApi::BackupClient::SetScanningOptions");
    } catch (const Exception& e) {
        EXPECT_EQ(1200, e.GetCode());
        EXPECT_STREQ("BackupApi::BackupClient::SetScanningOptions", e.what());
    }
    // This type prefixes its operation name with the type name. InternalLogicConsistencyException
    // below logs its message alone.
    EXPECT_EQ(std::vector<std::string>{"NotImplementedException has been thrown: "
                                       "BackupApi::BackupClient::SetScanningOptions"},
              handler_->messages);
}

TEST_F(SelfLoggingExceptionTest, InternalLogicConsistencyLogsItsMessageAlone) {
    try {
        throw InternalLogicConsistencyException("NodePath: empty component", 102);
    } catch (const Exception& e) {
        EXPECT_EQ(102, e.GetCode());
        EXPECT_STREQ("NodePath: empty component", e.what());
    }
    EXPECT_EQ(std::vector<std::string>{"NodePath: empty component"}, handler_->messages);
}

TEST_F(SelfLoggingExceptionTest, NothingIsLoggedWhileTheLoggerIsOff) {
    // Both objects are only constructed, never thrown. With the level at None the handler must
    // receive nothing, yet each code is still set.
    GetLogger().SetLevel(LogLevelNone);
    NotImplementedException a("X::Y");
    InternalLogicConsistencyException b("broken", 7);
    EXPECT_EQ(1200, a.GetCode());
    EXPECT_EQ(7, b.GetCode());
    EXPECT_TRUE(handler_->messages.empty());
}

}  // namespace
