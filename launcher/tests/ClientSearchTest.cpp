// The launcher's search for the client's folder, over a process table that
// the test makes up: which process decides, and which ones are passed over.

#include "foundation/Exception.h"
#include "foundation/Process.h"
#include "launcher/ClientSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One process of the made-up table.
struct FakeEntry {
    std::string imagePath;
    bool attachFails = false;  // cannot be opened (a system process)
    bool pathFails = false;    // opened, but its path cannot be read
};

class FakeProcess : public Process {
public:
    FakeProcess(int32_t id, FakeEntry entry) : id_(id), entry_(std::move(entry)) {}
    ProcessOutputStream* GetStdin() override { return nullptr; }
    ProcessInputStream* GetStdout() override { return nullptr; }
    ProcessInputStream* GetStderr() override { return nullptr; }
    std::string GetImagePath() override {
        if (entry_.pathFails) throw Exception("Unable to get path to process executable: Permission denied", 101);
        return entry_.imagePath;
    }
    bool IsRunning() override { return true; }
    int32_t GetExitCode() override { return kProcessStillActive; }
    int32_t GetId() override { return id_; }
    bool Wait(uint32_t) override { return false; }
    bool Wait() override { return false; }
    bool SendSignal(int32_t) override { return false; }
    bool Terminate() override { return false; }
    bool Kill() override { return false; }
    uint64_t GetMemoryInfo() override { return 0; }

private:
    int32_t id_;
    FakeEntry entry_;
};

class FakeProcessTable : public ProcessLauncher {
public:
    explicit FakeProcessTable(std::map<int32_t, FakeEntry> entries)
        : ProcessLauncher(true), entries_(std::move(entries)) {}

    std::shared_ptr<Process> StartProcess(const ProcessStartInfo&) override {
        throw Exception("Unable to create process: not in this test", 101);
    }
    std::shared_ptr<Process> AttachToProcess(int32_t processId) override {
        attached_.push_back(processId);
        const auto found = entries_.find(processId);
        if (found == entries_.end() || found->second.attachFails) {
            throw Exception("Unable to attach to process: Operation not permitted", 101);
        }
        return std::make_shared<FakeProcess>(processId, found->second);
    }
    void EnumerateProcesses(ProcessMap& processes) override {
        processes.clear();
        for (const auto& entry : entries_) processes[entry.first] = 1;
    }

    const std::vector<int32_t>& Attached() const { return attached_; }

private:
    std::map<int32_t, FakeEntry> entries_;
    std::vector<int32_t> attached_;
};

struct SearchCase {
    const char* name;
    std::map<int32_t, FakeEntry> processes;
    bool found;
    std::string directory;  // the result; the caller's default when not found
};

const char kCallerDefault[] = "/opt/Kes Trune";

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class ClientSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ClientSearchTest, FindsTheFolderOfTheFirstMarkedProcess) {
    const SearchCase& c = GetParam();
    FakeProcessTable table(c.processes);
    std::string directory = kCallerDefault;
    EXPECT_EQ(Launcher::FindBackupClientDirectory(directory, table), c.found);
    EXPECT_EQ(directory, c.directory);
}

FakeEntry Path(const std::string& path) { return FakeEntry{path}; }
FakeEntry Unopenable(const std::string& path) { return FakeEntry{path, true, false}; }
FakeEntry Unreadable(const std::string& path) { return FakeEntry{path, false, true}; }

INSTANTIATE_TEST_SUITE_P(
    Tables, ClientSearchTest,
    ::testing::Values(
        SearchCase{"NoProcess", {}, false, kCallerDefault},
        SearchCase{"NoMarkedProcess",
                   {{1, Path("/sbin/init")}, {300, Path("/opt/client/BackupAgent.exe")}},
                   false, kCallerDefault},
        SearchCase{"MarkerExecutable", {{1, Path("/sbin/init")}, {812, Path("/srv/client dir/Miravane.exe")}},
                   true, "/srv/client dir"},
        // The marker has no extension: any substring of the path counts.
        SearchCase{"MarkerInAFolderName", {{20, Path("/srv/Miravane/agent")}}, true, "/srv/Miravane"},
        SearchCase{"LowestIdDecides",
                   {{4000, Path("/second/Miravane.exe")}, {77, Path("/first/Miravane.exe")}},
                   true, "/first"},
        SearchCase{"LetterCaseMustMatch",
                   {{3, Path("/lower/miravane.exe")}, {4, Path("/upper/MIRAVANE.EXE")}},
                   false, kCallerDefault},
        SearchCase{"UnreadableProcessesPassedOver",
                   {{1, Unopenable("/hidden/Miravane.exe")},
                    {2, Unreadable("/secret/Miravane.exe")},
                    {3, Path("/visible/Miravane.exe")}},
                   true, "/visible"},
        SearchCase{"OnlyUnreadableMarkedProcesses",
                   {{1, Unopenable("/hidden/Miravane.exe")}, {2, Unreadable("/secret/Miravane.exe")}},
                   false, kCallerDefault}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(ClientSearch, StopsAtTheFirstMatch) {
    FakeProcessTable table({{10, Path("/a/Miravane.exe")}, {11, Path("/b/Miravane.exe")}, {12, Path("/c/x")}});
    std::string directory;
    ASSERT_TRUE(Launcher::FindBackupClientDirectory(directory, table));
    EXPECT_EQ(table.Attached(), (std::vector<int32_t>{10}));
}

}  // namespace
