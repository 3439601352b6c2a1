// The launcher's search for the client's folder over a process table that
// the test makes up: what its fixed marker finds, and that a failed search
// leaves the caller's default in place. The search rule itself (lowest id,
// unreadable processes passed over) is the seed load's, tested with it.

#include "launcher/ClientSearch.h"

#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"
#include "testsupport/seedrig/TestSeedEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct SearchCase {
    const char* name;
    std::vector<std::string> processes;
    bool found;
    std::string directory;  // the result; the caller's default when not found
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class ClientSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ClientSearchTest, FindsTheFolderOfTheFirstMarkedProcess) {
    const SearchCase& c = GetParam();
    testsupport::TempFolder folder("launchersearch");
    // A branding file that names another marker: the launcher's search
    // does not read it.
    const std::string branding = folder.PathOf("Backup.Branding.config");
    testsupport::WriteFile(branding, seedrig::MakeBrandingFile({{21, "BackupAgent.exe"}}));
    seedrig::TestSeedEnvironment environment("/media/disk/TamberloLauncher", branding);
    for (const std::string& path : c.processes) environment.Table().Add(path);

    std::string directory = Launcher::kDefaultClientDirectory;
    EXPECT_EQ(Launcher::FindBackupClientDirectory(directory, environment), c.found);
    EXPECT_EQ(directory, c.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ClientSearchTest,
    ::testing::Values(
        SearchCase{"NoMarkedProcess", {"/sbin/init", "/opt/client/BackupAgent.exe"}, false, "/opt/Kes Trune"},
        SearchCase{"MarkerExecutable", {"/sbin/init", "/srv/client dir/Miravane.exe"}, true, "/srv/client dir"},
        // The marker has no extension: any substring of the path counts.
        SearchCase{"MarkerWithoutExtension", {"/srv/client/Miravane"}, true, "/srv/client"},
        SearchCase{"MarkerInAFolderName", {"/srv/Miravane/agent"}, true, "/srv/Miravane"},
        SearchCase{"LetterCaseMustMatch", {"/lower/miravane.exe", "/upper/MIRAVANE.EXE"}, false, "/opt/Kes Trune"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
