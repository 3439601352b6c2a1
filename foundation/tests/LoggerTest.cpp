/*
 * Tests the file logger, the scoped test overrides of the process-wide logger, the level-name
 * helpers and LogRecord, which collects a line and hands it to a logger. LoggerTest points
 * PROGRAMDATA at a temporary folder and fixes TZ to UTC. It also gives the logger a clock and a
 * thread id that read fixture fields, so each test sets now_ and threadId_ before Write and then
 * compares file contents byte for byte. A logger writes no file until it has a name, and its
 * threshold decides which levels pass. Closing between cases makes the next Write open the file
 * anew. Retention tests back-date files with utimensat relative to the same clock.
 */
#include "foundation/Logger.h"

#include "foundation/BrandingConfig.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/ScopedBranding.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using std::chrono::system_clock;
using testsupport::ReadFile;

namespace {

// Builds a UTC time point. timegm reads the fields as UTC whatever TZ is, so At(2024, 3, 5, 0, 0,
// 0) is 1709596800 seconds. micro adds microseconds, which the line stamp prints as a six-digit
// fraction.
system_clock::time_point At(int year, int month, int day, int hour, int minute, int second, int micro = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return system_clock::from_time_t(::timegm(&t)) + std::chrono::microseconds(micro);
}

// Sets both access and modification time to whole seconds. Retention compares these times against
// the logger's clock, not the real one.
void SetMtime(const fs::path& path, system_clock::time_point when) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = system_clock::to_time_t(when);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // AT_SYMLINK_NOFOLLOW changes a link's own times. A failing ASSERT here returns only from this
    // helper, so the calling test goes on.
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// Records each error handler call as one string with the fields joined by '|', so a call reads
// like A|B|line|101.
class RecordingHandler : public ILogErrorHandler {
public:
    void HandleError(const std::string& a, const std::string& b, const std::string& message, int code) override {
        calls.push_back(a + "|" + b + "|" + message + "|" + std::to_string(code));
    }
    std::vector<std::string> calls;
};

// A logger in a temporary common application-data folder, in UTC, with a
// clock and thread id the test sets.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TZ=UTC makes local-time formatting match the UTC points that At builds. tz_ is optional
        // so that TearDown can restore the old value before calling tzset again.
        tz_.emplace("TZ", "UTC");
        ::tzset();
        // Default moment for tests that set none; its stamp reads [2024-03-05 09:07:03.046512].
        now_ = At(2024, 3, 5, 9, 7, 3, 46512);
        logger_ = Logger::Create();
        // Both lambdas read the fixture fields on every call, so assigning now_ or threadId_
        // changes the stamp or thread field of the next line.
        logger_->SetClock([this] { return now_; });
        logger_->SetThreadIdSource([this] { return threadId_; });
    }
    void TearDown() override {
        // The logger is destroyed before the time zone is restored, while the temporary folder it
        // writes in still exists.
        logger_.reset();
        tz_.reset();
        ::tzset();
    }
    // Log folder when no branding folders are set: <root>/logs/<name>.
    fs::path LogDir(const std::string& name = "Tamberlo") const { return root_ / "logs" / name; }
    // Naming the logger is what lets it create files; without SetName, only the threshold is set.
    void Start(int level = LogLevelWarning, const std::string& name = "Tamberlo") {
        logger_->SetLevel(level);
        logger_->SetName(name);
    }

    testsupport::TempFolder folder_{"logger"};
    // A reference into folder_, valid only because folder_ is declared above it.
    const fs::path& root_ = folder_.Path();
    // Points the common application-data folder at the temporary folder, so every log path lands
    // under root_.
    testsupport::ScopedEnv programData_{"PROGRAMDATA", root_.string()};
    std::optional<testsupport::ScopedEnv> tz_;  // reset before tzset()
    system_clock::time_point now_;
    // Printed zero-padded to five digits as [04312]; longer ids such as 123456 print in full.
    unsigned long threadId_ = 4312;
    std::unique_ptr<Logger> logger_;
};

// A test sees what code logs through the process-wide logger by putting a
// recording logger in its place; overrides nest, and the process-wide logger
// comes back when the last one goes.
TEST(LoggerOverrideTest, ScopedOverridesNestAndGiveTheProcessLoggerBack) {
    // Taken before any override, so the test can check that it comes back.
    ILogger* const processLogger = &GetLogger();
    {
        testsupport::ScopedRecordingLogger outer;
        EXPECT_EQ(&outer, &GetLogger());
        // RecordingLogger lines read '<level number> <text>', with Warning as 1, Error as 2 and
        // Debug as 0.
        MakeLogRecord(LogLevelWarning) << "outer " << 1;
        {
            testsupport::ScopedRecordingLogger inner;
            MakeLogRecord(LogLevelError) << "inner";
            // Only the innermost override receives the line; outer never sees 'inner'.
            EXPECT_EQ(std::vector<std::string>{"2 inner"}, inner.Lines());
        }
        MakeLogRecord(LogLevelDebug) << "outer again";
        EXPECT_EQ((std::vector<std::string>{"1 outer 1", "0 outer again"}), outer.Lines());
        // A class's own logger wins; without one it is the logger in place.
        testsupport::RecordingLogger own;
        EXPECT_EQ(&own, &LoggerOrDefault(&own));
        EXPECT_EQ(&outer, &LoggerOrDefault(nullptr));
    }
    EXPECT_EQ(processLogger, &GetLogger());
    EXPECT_EQ(processLogger, &LoggerOrDefault(nullptr));
}

TEST(LogLevelTest, NamesAndLetters) {
    // Levels run Debug 0, Warning 1, Error 2, Information 3, Log 4 and None 5, as the letter table
    // below confirms. An unknown or empty name gives 5.
    EXPECT_EQ(0, LogLevelFromName("Debug"));
    EXPECT_EQ(2, LogLevelFromName("Error"));
    EXPECT_EQ(4, LogLevelFromName("Log"));
    EXPECT_EQ(5, LogLevelFromName("warning"));  // case-sensitive
    EXPECT_EQ(5, LogLevelFromName(""));
    const char* letters[] = {"D", "W", "E", "I", "L", "N"};
    // letters is indexed by level, so each level maps to its letter; anything outside 0..5 gives
    // 'Undefined'.
    for (int level = 0; level <= 5; ++level) EXPECT_EQ(letters[level], LogLevelLetter(level));
    EXPECT_EQ("Undefined", LogLevelLetter(6));
    EXPECT_EQ("Undefined", LogLevelLetter(-1));
}

// Line layout: [date time(.micro)] [letter] [thread] text, then CR LF. The file is named
// <name>_YYYY_MM_DD.log from the date.
TEST_F(LoggerTest, WritesLinesByteForByte) {
    struct Case {
        system_clock::time_point when;
        unsigned long thread;
        int level;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {At(2024, 3, 5, 9, 7, 3, 46512), 4312, LogLevelWarning, "hello",
         "[2024-03-05 09:07:03.046512] [W] [04312] hello\r\n"},
        // An exact second has no fraction; a microsecond later it has six digits.
        {At(2024, 3, 5, 12, 0, 0), 812, LogLevelError, "noon", "[2024-03-05 12:00:00] [E] [00812] noon\r\n"},
        {At(2024, 3, 5, 12, 0, 0, 1), 812, LogLevelLog, "x", "[2024-03-05 12:00:00.000001] [L] [00812] x\r\n"},
        {At(2024, 3, 5, 12, 0, 1), 123456, LogLevelInformation, "", "[2024-03-05 12:00:01] [I] [123456] \r\n"},
        // Every line feed inside the text is stored as CR LF.
        {At(2024, 3, 5, 12, 0, 2), 7, LogLevelWarning, "a\nb", "[2024-03-05 12:00:02] [W] [00007] a\r\nb\r\n"},
    };
    // Threshold Warning (1) writes every level from 1 to 4, so the Error, Log and Information
    // cases all appear.
    Start(LogLevelWarning);
    std::string expected;
    for (const Case& c : cases) {
        now_ = c.when;
        threadId_ = c.thread;
        logger_->Write(c.level, c.text);
        expected += c.expected;
    }
    // All five lines fall on 2024-03-05, so they share one file. With no header set, this first
    // file holds no header line.
    EXPECT_EQ(expected, ReadFile(LogDir() / "Tamberlo_2024_03_05.log"));
}

// A line is written when its level is at least the threshold and below None. Only a written Error
// line reaches the handler, as A|B|text|101.
TEST_F(LoggerTest, ThresholdDecidesWhatIsWrittenAndWhatReachesTheErrorHandler) {
    struct Case {
        int threshold;
        int level;
        bool written;
    };
    const Case cases[] = {
        {LogLevelWarning, LogLevelDebug, false},
        {LogLevelWarning, LogLevelWarning, true},
        {LogLevelWarning, LogLevelError, true},
        {LogLevelWarning, LogLevelLog, true},
        {LogLevelInformation, LogLevelError, false},  // Information ranks above Error
        {LogLevelInformation, LogLevelInformation, true},
        {LogLevelInformation, LogLevelLog, true},
        {LogLevelDebug, LogLevelNone, false},  // level 5 is never written
        {LogLevelNone, LogLevelError, false},  // the initial threshold writes nothing
    };
    auto handler = std::make_shared<RecordingHandler>();
    logger_->SetErrorHandler(handler);
    logger_->SetHandlerTextA("A");
    logger_->SetHandlerTextB("B");
    logger_->SetName("Tamberlo");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + "/" + std::to_string(c.level));
        // Removing the folder and closing the logger makes each case's Write open a fresh file, so
        // an earlier case cannot leave 'line' behind.
        fs::remove_all(root_ / "logs");
        logger_->Close();
        handler->calls.clear();
        logger_->SetLevel(c.threshold);
        EXPECT_EQ(c.written, logger_->IsEnabled(c.level));
        logger_->Write(c.level, "line");
        std::string content = ReadFile(LogDir() / "Tamberlo_2024_03_05.log");
        EXPECT_EQ(c.written, content.find("line") != std::string::npos) << content;
        // Example: threshold Warning with level Error expects one call; threshold Information with
        // level Error writes nothing, so it expects no call.
        std::size_t expectedCalls = c.written && c.level == LogLevelError ? 1 : 0;
        ASSERT_EQ(expectedCalls, handler->calls.size());
        if (expectedCalls) {
            EXPECT_EQ("A|B|line|101", handler->calls[0]);
        }
    }
}

TEST_F(LoggerTest, SetLevelByNameIsCaseSensitive) {
    logger_->SetLevel("Error");
    EXPECT_FALSE(logger_->IsEnabled(LogLevelWarning));
    EXPECT_TRUE(logger_->IsEnabled(LogLevelError));
    logger_->SetLevel("warning");  // not a name: unchanged
    EXPECT_FALSE(logger_->IsEnabled(LogLevelWarning));
}

TEST_F(LoggerTest, WithoutANameNothingIsCreatedButErrorsReachTheHandler) {
    auto handler = std::make_shared<RecordingHandler>();
    logger_->SetErrorHandler(handler);
    logger_->SetLevel(LogLevelWarning);
    logger_->Write(LogLevelError, "boom");
    logger_->Write(LogLevelWarning, "quiet");
    // With no name, root_ stays empty, yet the Error line still reaches the handler with empty A
    // and B texts. The Warning line is dropped without a call.
    EXPECT_TRUE(fs::is_empty(root_));
    EXPECT_EQ(std::vector<std::string>{"||boom|101"}, handler->calls);

    // A handler that has gone is not called.
    handler.reset();
    // The logger receives the handler as a weak_ptr, so this Write has to cope with it having
    // expired.
    logger_->Write(LogLevelError, "after");
}

// With include 'abc', only lines containing abc are kept; with exclude 'abc', those lines are
// dropped; an empty filter filters nothing. At threshold Log, both lines bypass the filters.
TEST_F(LoggerTest, FiltersApplyBelowTheLogThreshold) {
    struct Case {
        int threshold;
        std::string include, exclude;
        bool abcWritten, otherWritten;
    };
    const Case cases[] = {
        {LogLevelWarning, "", "abc", false, true},
        {LogLevelWarning, "abc", "", true, false},
        {LogLevelLog, "abc", "xyz", true, true},  // threshold Log: no filter applies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include + "/" + c.exclude);
        fs::remove_all(root_ / "logs");
        logger_->Close();
        Start(c.threshold);
        logger_->SetIncludeFilter(c.include);
        logger_->SetExcludeFilter(c.exclude);
        logger_->Write(LogLevelLog, "has abc");
        logger_->Write(LogLevelLog, "other xyz");
        std::string content = ReadFile(LogDir() / "Tamberlo_2024_03_05.log");
        EXPECT_EQ(c.abcWritten, content.find("has abc") != std::string::npos);
        EXPECT_EQ(c.otherWritten, content.find("other xyz") != std::string::npos);
    }
}

// The two branding folders go between root_ and logs, and an empty one is skipped. For the pairs
// holding '.', '..' or separators, neither folder is used.
TEST_F(LoggerTest, BrandingFoldersNameTheLogFolderUnlessTheyWouldLeaveIt) {
    struct Case {
        std::string p2, p1;
        fs::path expectedDir;
    };
    const Case cases[] = {
        {"Vendor", "Product", root_ / "Vendor" / "Product" / "logs" / "Tamberlo"},
        {"", "Product", root_ / "Product" / "logs" / "Tamberlo"},
        {"..", "a/b", root_ / "logs" / "Tamberlo"},
        {".", "..\\x", root_ / "logs" / "Tamberlo"},
    };
    const std::string path = (root_ / "Backup.Branding.config").string();
    testsupport::ScopedBrandingFile branding(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p2 + "/" + c.p1);
        {
            // config goes out of scope before branding.Use reads the file again.
            BrandingConfig config(BrandingStrictness::kLenient, path);
            config.SetValue(kBrandingDataFolderOuter, c.p2);
            config.SetValue(kBrandingDataFolderInner, c.p1);
        }
        branding.Use(path);  // read afresh from the rewritten file
        // Closing makes the next Write work out the folder anew from the new branding values.
        logger_->Close();
        Start();
        logger_->Write(LogLevelWarning, "x");
        EXPECT_TRUE(fs::exists(c.expectedDir / "Tamberlo_2024_03_05.log"));
        // GetCurrentPath reports the file the logger has open.
        EXPECT_EQ((c.expectedDir / "Tamberlo_2024_03_05.log").string(), logger_->GetCurrentPath());
    }
}

// A file serves 86400 seconds from its first line rather than one calendar date. For example,
// 23:00 plus 86399 s is 22:59:59 the next day, and that line still goes to the 03_05 file.
TEST_F(LoggerTest, ContinuesInANewFileAfterADay) {
    now_ = At(2024, 3, 5, 23, 0, 0);
    Start();
    logger_->Write(LogLevelWarning, "first");
    now_ += std::chrono::seconds(86399);  // next calendar day, same file
    logger_->Write(LogLevelWarning, "second");
    now_ += std::chrono::seconds(1);
    // At exactly 86400 s, the old file gets a closing note at the new line's level, and then the
    // new file, dated by the current time, opens.
    logger_->Write(LogLevelError, "third");

    EXPECT_EQ("[2024-03-05 23:00:00] [W] [04312] first\r\n"
              "[2024-03-06 22:59:59] [W] [04312] second\r\n"
              "[2024-03-06 23:00:00] [E] [04312] Logging will be continued in the next file\r\n",
              ReadFile(LogDir() / "Tamberlo_2024_03_05.log"));
    // The new file starts with the header line, which holds only the prefix
    // when no header was set.
    EXPECT_EQ("[2024-03-06 23:00:00] [E] [04312] \r\n"
              "[2024-03-06 23:00:00] [E] [04312] third\r\n",
              ReadFile(LogDir() / "Tamberlo_2024_03_06.log"));
}

TEST_F(LoggerTest, HeaderLineBeginsTheFile) {
    Start();
    // The header is written once when the file opens, with the stamp and level of the first line.
    logger_->SetHeader("Tamberlo 1.0");
    logger_->Write(LogLevelWarning, "a");
    logger_->Write(LogLevelWarning, "b");
    EXPECT_EQ("[2024-03-05 09:07:03.046512] [W] [04312] Tamberlo 1.0\r\n"
              "[2024-03-05 09:07:03.046512] [W] [04312] a\r\n"
              "[2024-03-05 09:07:03.046512] [W] [04312] b\r\n",
              ReadFile(LogDir() / "Tamberlo_2024_03_05.log"));
}

TEST_F(LoggerTest, RotateNowRenamesAndNeverReplaces) {
    now_ = At(2024, 3, 5, 0, 0, 0);  // 1709596800
    Start();
    logger_->Write(LogLevelWarning, "one");
    // Renames the open file to <name>_<date>_<unix seconds>.log using the logger clock, here
    // 1709596800.
    logger_->RotateNow();
    fs::path rotated = LogDir() / "Tamberlo_2024_03_05_1709596800.log";
    EXPECT_EQ("[2024-03-05 00:00:00] [W] [04312] one\r\n", ReadFile(rotated));
    EXPECT_FALSE(fs::exists(LogDir() / "Tamberlo_2024_03_05.log"));

    // Within the same second the target exists: it keeps its contents and
    // the second file keeps its dated name.
    logger_->Write(LogLevelWarning, "two");
    // In the same second the target name is taken, so nothing is renamed and the dated file stays.
    logger_->RotateNow();
    EXPECT_EQ("[2024-03-05 00:00:00] [W] [04312] one\r\n", ReadFile(rotated));
    EXPECT_NE(std::string::npos, ReadFile(LogDir() / "Tamberlo_2024_03_05.log").find("] two\r\n"));

    // A later second renames it; a second call without a line in between
    // finds nothing to rename.
    now_ += std::chrono::seconds(5);
    logger_->RotateNow();
    EXPECT_NE(std::string::npos, ReadFile(LogDir() / "Tamberlo_2024_03_05_1709596805.log").find("] two\r\n"));
    // No line has been written since the last rotation, so no file is open and nothing is renamed.
    logger_->RotateNow();
    EXPECT_FALSE(fs::exists(LogDir() / "Tamberlo_2024_03_05.log"));

    // The next line opens a file again, header line first.
    logger_->Write(LogLevelWarning, "three");
    // A reopened file starts with the header line, here only the prefix because no header is set.
    EXPECT_EQ("[2024-03-05 00:00:05] [W] [04312] \r\n[2024-03-05 00:00:05] [W] [04312] three\r\n",
              ReadFile(LogDir() / "Tamberlo_2024_03_05.log"));
}

// SetRetention(30, 0) deletes entries whose age reaches 30 days, whatever their name, and empty
// folders. An entry of 29 days 23 hours survives, as does a folder with content.
TEST_F(LoggerTest, RetentionByAge) {
    Start();
    fs::create_directories(LogDir());
    struct Entry {
        std::string name;
        std::chrono::seconds age;
        bool folder;
        bool full;
        bool kept;
    };
    using std::chrono::hours;
    using std::chrono::seconds;
    const Entry entries[] = {
        {"exactly30days.log", seconds(30 * 86400), false, false, false},
        {"29days23hours.log", hours(29 * 24 + 23), false, false, true},
        {"other-name.txt", hours(31 * 24), false, false, false},  // every name counts
        {"oldEmptyFolder", hours(40 * 24), true, false, false},
        {"oldFullFolder", hours(40 * 24), true, true, true},
    };
    for (const Entry& e : entries) {
        fs::path p = LogDir() / e.name;
        if (e.folder) {
            fs::create_directory(p);
            if (e.full) std::ofstream(p / "inner") << "x";
        } else {
            std::ofstream(p) << "x";
        }
        // Ages are measured from now_, the logger's clock, not the system time.
        SetMtime(p, now_ - e.age);
    }
    logger_->SetRetention(30, 0);
    for (const Entry& e : entries) EXPECT_EQ(e.kept, fs::exists(LogDir() / e.name)) << e.name;
}

// Counting newest first, 629146 bytes stays under the 1 MiB budget of 1048576 bytes. middle brings
// the sum to 1258292, crossing the budget, and is still kept; oldest lies wholly past it and is
// deleted.
TEST_F(LoggerTest, RetentionBySizeKeepsTheNewestFilesWithinTheBudget) {
    Start();
    fs::create_directories(LogDir());
    const char* names[] = {"oldest.log", "middle.log", "newest.log"};
    for (int i = 0; i < 3; ++i) {
        fs::path p = LogDir() / names[i];
        std::ofstream(p).close();
        fs::resize_file(p, 629146);  // 0.6 MiB
        SetMtime(p, now_ - std::chrono::hours(3 - i));
    }
    logger_->SetRetention(30, 1);
    EXPECT_FALSE(fs::exists(LogDir() / "oldest.log"));
    EXPECT_TRUE(fs::exists(LogDir() / "middle.log"));  // crosses the budget, kept
    EXPECT_TRUE(fs::exists(LogDir() / "newest.log"));
}

TEST_F(LoggerTest, RetentionNeverDeletesTheOpenFile) {
    Start();
    logger_->Write(LogLevelWarning, "open");
    fs::path current = logger_->GetCurrentPath();
    // The file is 100 days old by mtime, yet it is the file being written.
    SetMtime(current, now_ - std::chrono::hours(24 * 100));
    logger_->SetRetention(30, 0);
    EXPECT_TRUE(fs::exists(current));
}

TEST_F(LoggerTest, RetentionWithoutANameOrWithBadLimitsPrunesNothing) {
    fs::create_directories(root_ / "logs");
    fs::path old = root_ / "logs" / "other.log";
    std::ofstream(old) << "x";
    SetMtime(old, now_ - std::chrono::hours(24 * 100));
    logger_->SetLevel(LogLevelWarning);
    // Without a name, the shared logs folder is not pruned, even with a 1-day limit.
    logger_->SetRetention(1, 0);  // empty name: the logs root is not touched
    EXPECT_TRUE(fs::exists(old));

    logger_->SetName("");
    fs::create_directories(LogDir());
    fs::path mine = LogDir() / "mine.log";
    std::ofstream(mine) << "x";
    logger_->SetName("Tamberlo");
    // A negative value in either limit prunes nothing.
    logger_->SetRetention(30, -1);
    logger_->SetRetention(-1, 0);
    EXPECT_TRUE(fs::exists(mine));
}

TEST_F(LoggerTest, RetentionNeverThrows) {
    // The common application-data folder is a file: the log folder cannot be
    // made.
    fs::path blocker = root_ / "file";
    std::ofstream(blocker) << "x";
    ::setenv("PROGRAMDATA", blocker.c_str(), 1);
    Start();
    // Stderr is captured to keep any report out of the test output; its text is not checked.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(logger_->SetRetention(30, 0));
    EXPECT_NO_THROW(logger_->SetRetention(30, 5));
    testing::internal::GetCapturedStderr();
    // SetRetention also does not throw when the logger may not create the folder.
    logger_->SetCreateDirectory(false);
    EXPECT_NO_THROW(logger_->SetRetention(30, 0));
}

TEST_F(LoggerTest, AFolderThatCannotBeMadeReachesTheRecord) {
    fs::path blocker = root_ / "file";
    std::ofstream(blocker) << "x";
    ::setenv("PROGRAMDATA", blocker.c_str(), 1);
    Start();
    // Write itself lets the filesystem error escape. LogRecord below catches it and prints the
    // level letter and the text to stderr.
    EXPECT_THROW(logger_->Write(LogLevelWarning, "lost"), fs::filesystem_error);
    testing::internal::CaptureStderr();
    LogRecord(*logger_, LogLevelWarning) << "lost " << 7;
    EXPECT_EQ("Failed to log message: [W] lost 7\n", testing::internal::GetCapturedStderr());
}

TEST_F(LoggerTest, AFileThatCannotBeOpenedDropsTheLineAndIsRetried) {
    Start();
    const fs::path file = LogDir() / "Tamberlo_2024_03_05.log";
    fs::create_directories(file);  // a folder in its place: the file cannot be opened
    testing::internal::CaptureStderr();
    // Neither Write throws; both lines are lost.
    EXPECT_NO_THROW(logger_->Write(LogLevelWarning, "dropped"));
    EXPECT_NO_THROW(logger_->Write(LogLevelWarning, "dropped too"));
    // One clear report, not one per lost line.
    EXPECT_EQ("Failed to open log file " + file.string() + ": Is a directory\n",
              testing::internal::GetCapturedStderr());
    fs::remove(file);
    // Each Write tries the open again, so once the folder is gone the line is stored.
    logger_->Write(LogLevelWarning, "kept");
    EXPECT_EQ("[2024-03-05 09:07:03.046512] [W] [04312] kept\r\n", ReadFile(file));
}

TEST_F(LoggerTest, ClosedFileIsReopenedForAppending) {
    Start();
    logger_->Write(LogLevelWarning, "a");
    // Close releases the file, and the next Write appends to it, keeping 'a'.
    logger_->Close();
    logger_->Write(LogLevelWarning, "b");
    std::string content = ReadFile(LogDir() / "Tamberlo_2024_03_05.log");
    EXPECT_NE(std::string::npos, content.find("] a\r\n"));
    EXPECT_NE(std::string::npos, content.find("] b\r\n"));
}

// Mocks every ILogger member, so LogRecord's calls can be checked without files.
class MockLogger : public ILogger {
public:
    MOCK_METHOD(void, SetLevel, (const std::string&), (override));
    MOCK_METHOD(void, SetLevel, (int), (override));
    MOCK_METHOD(void, SetHandlerTextA, (const std::string&), (override));
    MOCK_METHOD(void, SetHandlerTextB, (const std::string&), (override));
    MOCK_METHOD(void, SetErrorHandler, (std::weak_ptr<ILogErrorHandler>), (override));
    MOCK_METHOD(void, SetIncludeFilter, (const std::string&), (override));
    MOCK_METHOD(void, SetExcludeFilter, (const std::string&), (override));
    MOCK_METHOD(void, SetName, (const std::string&), (override));
    MOCK_METHOD(void, SetHeader, (const std::string&), (override));
    MOCK_METHOD(void, SetCreateDirectory, (bool), (override));
    MOCK_METHOD(void, Write, (int, const std::string&), (override));
    MOCK_METHOD(bool, IsEnabled, (int), (override));
    MOCK_METHOD(void, ClearFlag, (), (override));
    MOCK_METHOD(void, SetFlag, (), (override));
    MOCK_METHOD(void, SetRetention, (int, int), (override));
    MOCK_METHOD(void, RotateNow, (), (override));
};

// Groups thousands with ",": a process-wide locale like this must not leak
// into log lines.
struct GroupingPunct : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(LogRecordTest, CollectsTextOnlyWhenEnabledAndWritesOnce) {
    testing::StrictMock<MockLogger> logger;
    EXPECT_CALL(logger, IsEnabled(LogLevelWarning)).WillRepeatedly(testing::Return(true));
    EXPECT_CALL(logger, IsEnabled(LogLevelDebug)).WillRepeatedly(testing::Return(false));
    EXPECT_CALL(logger, Write(LogLevelWarning, "n=1234567 m=-42 s=str"));
    EXPECT_CALL(logger, Write(LogLevelDebug, ""));  // disabled: nothing formatted, still one call

    // Installs a global locale that groups thousands. The expected text 1234567 shows that
    // LogRecord formats numbers without that grouping.
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    LogRecord(logger, LogLevelWarning) << "n=" << 1234567 << " m=" << -42L << " s=" << std::string("str");
    // This record is disabled, yet it still calls Write once, with empty text.
    LogRecord(logger, LogLevelDebug) << "dropped " << 5;
    // Restores the previous global locale so later tests format normally.
    std::locale::global(saved);
}

TEST(LogRecordTest, AFailedWriteGoesToStandardError) {
    testing::NiceMock<MockLogger> logger;
    // Every Write throws, to check that LogRecord does not let the error escape.
    ON_CALL(logger, IsEnabled(testing::_)).WillByDefault(testing::Return(true));
    ON_CALL(logger, Write(testing::_, testing::_)).WillByDefault(testing::Throw(std::runtime_error("disk")));
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(LogRecord(logger, LogLevelError) << "text");
    // The report holds the level letter and the collected text.
    EXPECT_EQ("Failed to log message: [E] text\n", testing::internal::GetCapturedStderr());
}

TEST(ProcessLoggerTest, ThreadStillLoggingWhileTheProcessExitsIsSafe) {
    // The process id in the name keeps parallel runs apart.
    fs::path root = fs::temp_directory_path() / ("logger-exit-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // EXPECT_EXIT runs the block in a child process. The child must end with code 0 and no crash,
    // although a detached thread is still logging through the process-wide logger when exit runs.
    EXPECT_EXIT(
        {
            ::setenv("PROGRAMDATA", root.c_str(), 1);
            GetLogger().SetLevel(LogLevelWarning);
            GetLogger().SetName("ExitTest");
            std::atomic<bool> started{false};
            std::thread([&started] {
                // Loops without end, so the thread is still writing when exit runs. started is set
                // after the first line, so exit waits until logging has begun.
                for (int i = 0;; ++i) {
                    MakeLogRecord(LogLevelWarning) << "still logging " << i;
                    started = true;
                }
            }).detach();
            while (!started) std::this_thread::yield();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    fs::remove_all(root);
}

}  // namespace
