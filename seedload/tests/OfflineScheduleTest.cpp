/*
 * Tests the helpers behind the offline schedule file. FormatSchedulePlugins, FormatWeekdays and
 * FormatScheduleBlock are checked as pure text functions over tables of cases. WriteScheduleFile
 * is checked against an in-process service reached through a real BackupClient. Those cases check
 * the file's bytes and the order of service calls: one enumeration, then one removal per record. A
 * write that fails, or an append over an unreadable file, removes nothing. An append keeps what
 * the file holds and skips blocks it already has at a line start.
 */
#include "seedload/OfflineSchedule.h"

#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/ScheduleRecords.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/ScriptedMachine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the plug-in table: a readable name, the tab-separated text as the service gives it,
// and the comma list expected.
struct PluginsCase {
    const char* name;
    std::string input;
    std::string expected;
};

// gtest finds this PrintTo by argument-dependent lookup, so a failure names the row instead of
// dumping its bytes.
void PrintTo(const PluginsCase& c, std::ostream* out) { *out << c.name; }

class FormatSchedulePluginsTest : public ::testing::TestWithParam<PluginsCase> {};

TEST_P(FormatSchedulePluginsTest, GivesTheShortList) {
    EXPECT_EQ(FormatSchedulePlugins(GetParam().input), GetParam().expected);
}

// The rows fix these rules. Items split at each tab, and each is cut at its first "BackupPlugin".
// Repeats are dropped by exact case, after the cut. Empty items are kept once. So
// "FsBackupPlugin\tFs" gives "Fs", and "\t\t" (three empty items) gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSchedulePluginsTest,
    ::testing::Values(
        PluginsCase{"RepeatDropped", "FsBackupPlugin\tSystemStateBackupPlugin\tFsBackupPlugin", "Fs,SystemState"},
        PluginsCase{"EmptyText", "", ""},
        PluginsCase{"EmptyItemBetweenTabs", "a\t\tb", "a,,b"},
        PluginsCase{"TrailingTabAddsEmptyItem", "FsBackupPlugin\t", "Fs,"},
        PluginsCase{"LeadingTabAddsEmptyItem", "\tFsBackupPlugin", ",Fs"},
        PluginsCase{"OnlyOneEmptyItemKept", "\t\t", ""},
        PluginsCase{"WithoutSuffixKeptWhole", "Custom", "Custom"},
        PluginsCase{"CutAtFirstSuffix", "XBackupPluginYBackupPlugin", "X"},
        PluginsCase{"CaseSensitiveRepeats", "fs\tFs\tfs", "fs,Fs"},
        PluginsCase{"RepeatAfterCut", "FsBackupPlugin\tFs", "Fs"}),
    [](const ::testing::TestParamInfo<PluginsCase>& info) { return std::string(info.param.name); });

// One row of the weekday table: the mask as the service stores it and the day list expected.
struct WeekdaysCase {
    const char* name;
    int mask;
    std::string expected;
};

void PrintTo(const WeekdaysCase& c, std::ostream* out) { *out << c.name; }

class FormatWeekdaysTest : public ::testing::TestWithParam<WeekdaysCase> {};

TEST_P(FormatWeekdaysTest, GivesTheDayList) { EXPECT_EQ(FormatWeekdays(GetParam().mask), GetParam().expected); }

// Bit 0 is Monday up to bit 6 for Sunday: 31 sets bits 0 to 4 (Mon to Fri), and 96 sets bits 5 and
// 6 (Sat, Sun). All seven bits give "all", and higher bits are ignored, so 0xFF and -1 give "all"
// while 128 gives "".
INSTANTIATE_TEST_SUITE_P(Cases, FormatWeekdaysTest,
                         ::testing::Values(WeekdaysCase{"WorkingDays", 31, "Mon,Tue,Wed,Thu,Fri"},
                                           WeekdaysCase{"Every", 127, "all"},
                                           WeekdaysCase{"None", 0, ""},
                                           WeekdaysCase{"HigherBitIgnored", 128, ""},
                                           WeekdaysCase{"EveryWithHigherBits", 0xFF, "all"},
                                           WeekdaysCase{"Weekend", 96, "Sat,Sun"},
                                           WeekdaysCase{"MondayAndSunday", 65, "Mon,Sun"},
                                           WeekdaysCase{"NegativeMaskUsesLowBits", -1, "all"}),
                         [](const ::testing::TestParamInfo<WeekdaysCase>& info) {
                             // gtest appends this name to the test's name, so each row's name must
                             // be a plain identifier.
                             return std::string(info.param.name);
                         });

// A block is six CRLF-ended lines, ending in an empty one that parts it from the next. 79200
// seconds is 22 hours exactly, written "22:0" without padding.
TEST(FormatScheduleBlockTest, WritesSixLinesWithCrLf) {
    EXPECT_EQ(FormatScheduleBlock("Nightly", "FsBackupPlugin\tSystemStateBackupPlugin\tFsBackupPlugin", 79200, 31),
              "[set scheduling]\r\n"
              "name Nightly\r\n"
              "plugins Fs,SystemState\r\n"
              "time 22:0\r\n"
              "days Mon,Tue,Wed,Thu,Fri\r\n"
              "\r\n");
}

// The time is split by integer division, dropping seconds. 3659 is 1 h 0 min 59 s, giving "1:0". A
// negative time truncates toward zero in both parts, so -3900 gives "-1:-5".
TEST(FormatScheduleBlockTest, TimeDropsSecondsAndTruncates) {
    struct {
        int time;
        const char* line;
    } cases[] = {{37800, "time 10:30\r\n"}, {3900, "time 1:5\r\n"}, {0, "time 0:0\r\n"},
                 {3659, "time 1:0\r\n"},    {-3900, "time -1:-5\r\n"}};
    for (const auto& c : cases) {
        // Only the time line is looked for, anywhere in the block; the other arguments are kept
        // empty.
        const std::string block = FormatScheduleBlock("n", "", c.time, 0);
        EXPECT_NE(block.find(c.line), std::string::npos) << c.time << ": " << block;
    }
}

// Each CR or LF becomes a space, so the injected "[set scheduling]" stays inside the name line.
// "Fs\rBackupPlugin\nx" becomes one item, cut at its suffix to "Fs " with a trailing space.
TEST(FormatScheduleBlockTest, LineBreaksFromTheServiceCannotAddLines) {
    const std::string block = FormatScheduleBlock("a\r\n[set scheduling]\nname b", "Fs\rBackupPlugin\nx", 0, 0);
    EXPECT_EQ(block,
              "[set scheduling]\r\n"
              "name a  [set scheduling] name b\r\n"
              "plugins Fs \r\n"
              "time 0:0\r\n"
              "days \r\n"
              "\r\n");
}

}  // namespace

namespace {

// The schedule file against the service double (on a thread of the test):
// the file first, whole, then the removals.
class WriteScheduleFileTest : public ::testing::Test {
protected:
    // Each test calls this once, before any use of client_ or Calls. The service starts over the
    // test's folder with a version record followed by the given schedule records.
    void StartService(const std::string& records) {
        service_ = std::make_unique<seedrig::InProcessService>(folder_.String(), "version: \"12.0\"\n" + records,
                                                               std::string());
        client_ = std::make_shared<BackupApi::BackupClient>(service_->Endpoint().c_str(), 5);
    }
    // The service methods called so far, in call order; comparing them proves that removals follow
    // the single enumeration.
    std::vector<std::string> Calls() const { return service_->CalledMethods(); }
    std::string FilePath() const { return folder_.PathOf("RunOnce.cmd.offline"); }

    testsupport::TempFolder folder_{"schedulefile"};
    std::unique_ptr<seedrig::InProcessService> service_;
    std::shared_ptr<BackupApi::BackupClient> client_;
};

TEST_F(WriteScheduleFileTest, WritesEveryRecordThenRemovesEachInOrder) {
    StartService(
        "schedule_record { name: \"One\" time: 37800 daysOfWeek: 127 plugins: \"FsBackupPlugin\" task: 1 }\n"
        "schedule_record { name: \"Two\" time: 3900 daysOfWeek: 0 plugins: \"a\\t\\tb\" task: 1 }\n"
        "schedule_record { name: \"Three\" time: 0 daysOfWeek: 128 plugins: \"\" task: 1 }\n");
    // No mode is passed here, unlike the failure tests below.
    WriteScheduleFile(*client_, FilePath());

    EXPECT_EQ(testsupport::ReadFile(FilePath()),
              FormatScheduleBlock("One", "FsBackupPlugin", 37800, 127) + FormatScheduleBlock("Two", "a\t\tb", 3900, 0) +
                  FormatScheduleBlock("Three", "", 0, 128));
    // Pins one block's literal text, so the test does not rest only on FormatScheduleBlock
    // agreeing with itself.
    EXPECT_NE(testsupport::ReadFile(FilePath()).find("name Two\r\nplugins a,,b\r\ntime 1:5\r\ndays \r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"EnumerateScheduleRecords", "RemoveScheduleRecord",
                                                 "RemoveScheduleRecord", "RemoveScheduleRecord"}));
    // The service's list is empty now.
    std::unique_ptr<Iterator<BackupApi::ScheduleRecordInterface>> left(client_->GetScheduleRecords()->Enumerate());
    EXPECT_FALSE(left->Next());
}

TEST_F(WriteScheduleFileTest, NoRecordsGiveAnEmptyFile) {
    StartService("");
    testsupport::WriteFile(FilePath(), "stale content");
    // With no records, the stale content is still replaced by an empty file, and no removal is
    // called.
    WriteScheduleFile(*client_, FilePath());
    EXPECT_TRUE(std::filesystem::exists(FilePath()));
    EXPECT_EQ(testsupport::ReadFile(FilePath()), "");
    EXPECT_EQ(Calls(), std::vector<std::string>{"EnumerateScheduleRecords"});
}

TEST_F(WriteScheduleFileTest, AFileThatCannotBeWrittenRemovesNothing) {
    StartService("schedule_record { name: \"One\" time: 0 daysOfWeek: 1 plugins: \"FsBackupPlugin\" task: 1 }\n");
    // A folder at the file's path makes the write fail in either mode.
    std::filesystem::create_directories(FilePath());  // a folder where the file should go
    for (ScheduleFileMode mode : {ScheduleFileMode::kReplace, ScheduleFileMode::kAppend}) {
        SCOPED_TRACE(mode == ScheduleFileMode::kReplace ? "replace" : "append");
        std::string message;
        // ThrownCode captures the code and message of what the call throws.
        const int code = testsupport::ThrownCode([&] { WriteScheduleFile(*client_, FilePath(), mode); }, &message);
        EXPECT_EQ(code, 101);
        EXPECT_EQ(message.rfind("Unable to write schedule file: ", 0), 0u) << message;
        EXPECT_TRUE(std::filesystem::is_directory(FilePath()));
    }
    // One enumeration per mode and no removal, so the records stay on the service when their file
    // cannot be written.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"EnumerateScheduleRecords", "EnumerateScheduleRecords"}));
}

// An append over a file that is there but cannot be read would drop what it
// holds: the schedules that an earlier run moved exist nowhere else.
TEST_F(WriteScheduleFileTest, AnAppendRefusesAFileThatCannotBeRead) {
    StartService("schedule_record { name: \"One\" time: 0 daysOfWeek: 1 plugins: \"FsBackupPlugin\" task: 1 }\n");
    const std::string earlier = FormatScheduleBlock("Earlier", "SystemStateBackupPlugin", 0, 1);
    testsupport::WriteFile(FilePath(), earlier);
    // The file's owner may replace it (the folder is the owner's too) but, at
    // mode 000, not read it. Root reads any file: the append runs as nobody
    // then, who owns both.
    const bool root = ::geteuid() == 0;
    if (root) {
        // Both the folder and the file go to the id the child switches to, so the child still owns
        // them.
        ASSERT_EQ(::chown(folder_.String().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(FilePath().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(FilePath().c_str(), 0), 0);
    const std::string endpoint = service_->Endpoint();
    const std::string expected = "Unable to write schedule file: Cannot read " + FilePath() + ": Permission denied";
    // EXPECT_EXIT runs this in a child process, so the id switch leaves the test process
    // unchanged. A failed switch exits with 3; a wrong code or message prints it and exits with 1.
    auto append = [&] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        // The child connects its own client, using the endpoint copied into a local before the
        // lambda.
        BackupApi::BackupClient client(endpoint.c_str(), 5);
        std::string message;
        const int code = testsupport::ThrownCode(
            [&] { WriteScheduleFile(client, FilePath(), ScheduleFileMode::kAppend); }, &message);
        // _Exit skips destructors and atexit handlers, so the child's copies of the folder and
        // service do no cleanup of their own.
        if (code == 101 && message == expected) std::_Exit(0);
        std::fprintf(stderr, "%d: %s\n", code, message.c_str());
        std::_Exit(1);
    };
    EXPECT_EXIT(append(), testing::ExitedWithCode(0), "") << expected;

    // The file is as it was, with no temporary file of the write beside it,
    // and no schedule left the service.
    struct stat info {};
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    // The mask keeps the permission and special bits; all of them must still be zero.
    EXPECT_EQ(info.st_mode & 07777, 0u);
    // Read access is restored only so the content can be compared.
    ASSERT_EQ(::chmod(FilePath().c_str(), 0600), 0);
    EXPECT_EQ(testsupport::ReadFile(FilePath()), earlier);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        // Any entry whose name contains the temporary name fails, whatever it ends with.
        EXPECT_EQ(entry.path().filename().string().find("RunOnce.cmd.offline.tmp"), std::string::npos);
    }
    EXPECT_EQ(Calls(), std::vector<std::string>{"EnumerateScheduleRecords"});
}

// A seed load that runs again appends: what the file holds stays first (the
// schedules an earlier run moved exist nowhere else), and a block that it
// already holds is not written again. The service's records all go.
TEST(WriteScheduleFileAppendTest, KeepsWhatTheFileHoldsAndWritesNoBlockTwice) {
    const std::string one = FormatScheduleBlock("One", "FsBackupPlugin", 37800, 127);
    const std::string two = FormatScheduleBlock("Two", "a\t\tb", 3900, 0);
    const std::string earlier = FormatScheduleBlock("Earlier", "SystemStateBackupPlugin", 0, 1);
    struct Case {
        const char* name;
        bool exists;
        std::string before;
        std::string after;
    };
    // A block counts as present only at a line start. So "x" + one still gets One written again,
    // and a last line without CRLF gets one before the new blocks.
    const Case cases[] = {
        {"no file", false, "", one + two},
        {"an empty file", true, "", one + two},
        {"earlier blocks, one of them the service's", true, earlier + one, earlier + one + two},
        {"the service's block, but not at a line start", true, "x" + one, "x" + one + one + two},
        {"a last line without its end", true, "; kept", "; kept\r\n" + one + two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and service, so neither the file nor the call log carries
        // over.
        testsupport::TempFolder folder("scheduleappend");
        seedrig::InProcessService service(
            folder.String(),
            "version: \"12.0\"\n"
            "schedule_record { name: \"One\" time: 37800 daysOfWeek: 127 plugins: \"FsBackupPlugin\" task: 1 }\n"
            "schedule_record { name: \"Two\" time: 3900 daysOfWeek: 0 plugins: \"a\\t\\tb\" task: 1 }\n",
            std::string());
        BackupApi::BackupClient client(service.Endpoint().c_str(), 5);
        const std::string path = folder.PathOf("RunOnce.cmd.offline");
        if (c.exists) testsupport::WriteFile(path, c.before);

        WriteScheduleFile(client, path, ScheduleFileMode::kAppend);
        EXPECT_EQ(testsupport::ReadFile(path), c.after);
        // Both records leave the service even when the file already held one of them.
        EXPECT_EQ(service.CalledMethods(), (std::vector<std::string>{"EnumerateScheduleRecords",
                                                                     "RemoveScheduleRecord", "RemoveScheduleRecord"}));
    }
}

}  // namespace
