// The search rule over processes, the kill, the program's own folder and
// the seed load's client search, over a process table that the test makes
// up (in the test's own process; nothing real is killed): which process
// decides, which ones are passed over, and what a branding file changes.

#include "seedload/ProcessSearch.h"

#include "seedload/SeedClientSearch.h"
#include "testsupport/FakeProcessTable.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"
#include "testsupport/seedrig/TestSeedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::FakeProcessTable;
using Access = FakeProcessTable::Access;

// The calling program; it lies in a folder that holds the marker too.
const char kOwnProgram[] = "/media/Miravane disk/Tamberlo.exe";

struct TableEntry {
    std::string imagePath;
    Access access = Access::kReadable;
};

// A test environment whose table holds the calling program (id 100) and
// `entries`.
class MadeUpMachine {
public:
    explicit MadeUpMachine(const std::map<int32_t, TableEntry>& entries, const std::string& brandingPath = "")
        : environment_(kOwnProgram, brandingPath.empty() ? folder_.PathOf("no-branding.config") : brandingPath) {
        for (const auto& entry : entries) {
            environment_.Table().AddWithId(entry.first, entry.second.imagePath, entry.second.access);
        }
    }

    seedrig::TestSeedEnvironment& Environment() { return environment_; }
    FakeProcessTable& Table() { return environment_.Table(); }

private:
    testsupport::TempFolder folder_{"processsearch"};
    seedrig::TestSeedEnvironment environment_;
};

// --- Which process the search finds -----------------------------------------

struct SearchCase {
    const char* name;
    std::map<int32_t, TableEntry> processes;
    std::string text;
    bool found;
    std::string directory;  // the result; the caller's text when not found
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

const char kUnchanged[] = "caller's text";

class ProcessSearchRuleTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ProcessSearchRuleTest, FindsTheFolderOfTheFirstMatchingProcess) {
    const SearchCase& c = GetParam();
    MadeUpMachine machine(c.processes);
    std::string directory = kUnchanged;
    EXPECT_EQ(FindProcessDirectory(machine.Table(), c.text, directory), c.found);
    EXPECT_EQ(directory, c.directory);
}

TableEntry Readable(const std::string& path) { return TableEntry{path, Access::kReadable}; }
TableEntry Unopenable(const std::string& path) { return TableEntry{path, Access::kUnopenable}; }
TableEntry PathUnreadable(const std::string& path) { return TableEntry{path, Access::kPathUnreadable}; }

INSTANTIATE_TEST_SUITE_P(
    Tables, ProcessSearchRuleTest,
    ::testing::Values(
        SearchCase{"NoOtherProcess", {}, "Miravane", false, kUnchanged},
        SearchCase{"NoMatch", {{1, Readable("/sbin/init")}, {300, Readable("/opt/client/BackupAgent.exe")}},
                   "Miravane", false, kUnchanged},
        SearchCase{"Executable", {{1, Readable("/sbin/init")}, {812, Readable("/srv/client dir/Miravane.exe")}},
                   "Miravane.exe", true, "/srv/client dir"},
        // Any substring of the full path counts, a folder's name too.
        SearchCase{"FolderName", {{20, Readable("/srv/Miravane/agent")}}, "Miravane", true, "/srv/Miravane"},
        SearchCase{"LowestIdDecides",
                   {{4000, Readable("/second/Miravane.exe")}, {77, Readable("/first/Miravane.exe")}},
                   "Miravane.exe", true, "/first"},
        SearchCase{"LetterCaseMustMatch",
                   {{3, Readable("/lower/miravane.exe")}, {4, Readable("/upper/MIRAVANE.EXE")}},
                   "Miravane.exe", false, kUnchanged},
        SearchCase{"UnreadableProcessesPassedOver",
                   {{1, Unopenable("/hidden/Miravane.exe")},
                    {2, PathUnreadable("/secret/Miravane.exe")},
                    {3, Readable("/visible/Miravane.exe")}},
                   "Miravane.exe", true, "/visible"},
        SearchCase{"OnlyUnreadableMatches",
                   {{1, Unopenable("/hidden/Miravane.exe")}, {2, PathUnreadable("/secret/Miravane.exe")}},
                   "Miravane.exe", false, kUnchanged},
        // The calling program's own path holds "Miravane" (id 100, below the
        // client's): it is never the match.
        SearchCase{"CallingProgramNeverMatches", {{160, Readable("/opt/client/Miravane.exe")}}, "Miravane", true,
                   "/opt/client"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(ProcessSearchTest, StopsAtTheFirstMatch) {
    MadeUpMachine machine({{10, Readable("/a/Miravane.exe")}, {11, Readable("/b/Miravane.exe")}});
    std::string directory;
    ASSERT_TRUE(FindProcessDirectory(machine.Table(), "Miravane", directory));
    // The calling program is looked up first, then only the first match.
    EXPECT_EQ(machine.Table().Attached(), (std::vector<int32_t>{-1, 10}));
}

// --- The kill and the own folder ---------------------------------------------

TEST(ProcessSearchTest, TerminateKillsTheFirstMatchOnlyAndNeverTheCallingProgram) {
    MadeUpMachine machine({{7, Unopenable("/a/Sleeper")},
                           {8, Readable("/b/Sleeper")},
                           {9, Readable("/c/Sleeper")},
                           {10, Readable("/d/Other")}});
    FakeProcessTable& table = machine.Table();
    std::vector<std::string> killed;
    table.SetKillHook([&](const std::string& path) { killed.push_back(path); });

    TerminateProcessByName("Sleeper", machine.Environment());
    EXPECT_EQ(killed, (std::vector<std::string>{"/b/Sleeper"}));
    TerminateProcessByName("Sleeper", machine.Environment());
    TerminateProcessByName("Sleeper", machine.Environment());  // only the unopenable one is left: nothing happens
    EXPECT_EQ(killed, (std::vector<std::string>{"/b/Sleeper", "/c/Sleeper"}));
    EXPECT_TRUE(table.IsRunning(7));
    EXPECT_TRUE(table.IsRunning(10));

    // The calling program's path holds "Tamberlo": it stays.
    TerminateProcessByName("Tamberlo", machine.Environment());
    EXPECT_TRUE(table.IsRunning(machine.Environment().OwnId()));
    EXPECT_EQ(killed.size(), 2u);
}

TEST(ProcessSearchTest, OwnDirectoryIsTheCallingProgramsFolder) {
    MadeUpMachine machine({{1, Readable("/sbin/init")}});
    std::string directory;
    EXPECT_TRUE(GetOwnDirectory(directory, machine.Environment()));
    EXPECT_EQ(directory, "/media/Miravane disk");
}

// --- The seed load's client search: the marker from the branding file -------

struct MarkerCase {
    const char* name;
    std::map<int, std::string> branding;  // none: no branding file
    std::string clientExecutable;
    bool found;
};

void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.name; }

class SeedClientSearchTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SeedClientSearchTest, LooksForTheBrandingMarker) {
    const MarkerCase& c = GetParam();
    testsupport::TempFolder folder("seedclientsearch");
    std::string brandingPath;
    if (!c.branding.empty()) {
        brandingPath = folder.PathOf("Backup.Branding.config");
        testsupport::WriteFile(brandingPath, seedrig::MakeBrandingFile(c.branding));
    }
    MadeUpMachine machine({{70, Readable("/opt/client/" + c.clientExecutable)}}, brandingPath);

    std::string directory = kUnchanged;
    EXPECT_EQ(FindBackupClientDirectory(directory, machine.Environment()), c.found);
    EXPECT_EQ(directory, c.found ? "/opt/client" : kUnchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, SeedClientSearchTest,
    ::testing::Values(
        // Without a branding file the marker is "Miravane.exe".
        MarkerCase{"DefaultMarker", {}, "Miravane.exe", true},
        MarkerCase{"DefaultMarkerNeedsTheExtension", {}, "Miravane", false},
        // ".exe" is appended to a stored marker that lacks it.
        MarkerCase{"StoredMarkerGetsTheExtension", {{21, "Agent"}}, "Agent.exe", true},
        MarkerCase{"StoredMarkerWithoutExtensionDoesNotMatch", {{21, "Agent"}}, "Agent", false},
        MarkerCase{"StoredMarkerReplacesTheDefault", {{21, "Agent.exe"}}, "Miravane.exe", false},
        MarkerCase{"MarkerDifferingInCase", {{21, "agent.exe"}}, "Agent.exe", false}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

}  // namespace
