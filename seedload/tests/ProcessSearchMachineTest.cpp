// The search and the kill over the machine's own process table (/proc, with
// stand-ins started by the test), the program's own folder, and the seed
// load's client search with the branding file beside the program: the
// rule itself is tested over a made-up table (ProcessSearchTest); here the
// real process layer answers. The test program runs in a PID namespace of
// its own: the kills reach no other test's processes.

#include "seedload/ProcessSearch.h"

#include "foundation/BrandingConfig.h"
#include "foundation/Process.h"
#include "seedload/SeedClientSearch.h"
#include "testsupport/ScopedBranding.h"
#include "testsupport/TestFiles.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;


// A name that no other process on the machine carries.
std::string UniqueName(const std::string& stem) {
    static int made = 0;
    return stem + std::to_string(::getpid()) + "n" + std::to_string(++made);
}

// A branding file of the test's own beside "the program", made the default.
class ProcessSearchMachineTest : public ::testing::Test {
protected:
    void UseBranding(const std::map<int, std::string>& parameters) {
        testsupport::WriteFile(brandingPath_, seedrig::MakeBrandingFile(parameters));
        branding_.Use(brandingPath_);
    }
    void UseNoBranding() { branding_.Use(folder_.PathOf("absent.config")); }

    std::string MakeFolder(const std::string& name) {
        const std::string path = folder_.PathOf(name);
        fs::create_directories(path);
        return path;
    }

    testsupport::TempFolder folder_{"clientlocation"};
    const std::string brandingPath_ = folder_.PathOf("branding.config");
    testsupport::ScopedBrandingFile branding_{brandingPath_};
};

TEST_F(ProcessSearchMachineTest, OwnDirectoryIsTheExecutablesFolder) {
    std::string directory;
    ASSERT_TRUE(GetOwnDirectory(directory));
    EXPECT_EQ(directory, fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(ProcessSearchMachineTest, ClientDirectoryIsThatOfTheLowestProcessWithTheMarker) {
    const std::string marker = UniqueName("Mark");
    UseBranding({{kBrandingClientMarker, marker}});  // ".exe" is appended by the branding layer
    const std::string first = MakeFolder("first");
    const std::string second = MakeFolder("second");
    std::shared_ptr<Process> a = seedrig::StartSleeper(first + "/" + marker + ".exe");
    std::shared_ptr<Process> b = seedrig::StartSleeper(second + "/" + marker + ".exe");
    const std::string lower = a->GetId() < b->GetId() ? first : second;

    std::string directory;
    ASSERT_TRUE(FindBackupClientDirectory(directory));
    EXPECT_EQ(directory, lower);
    a->Kill();
    b->Kill();
}

TEST_F(ProcessSearchMachineTest, MarkerDifferingInCaseDoesNotMatch) {
    const std::string marker = UniqueName("Mark");
    std::string upper = marker;
    upper[0] = 'm';
    UseBranding({{kBrandingClientMarker, upper + ".exe"}});
    std::shared_ptr<Process> sleeper = seedrig::StartSleeper(MakeFolder("client") + "/" + marker + ".exe");

    std::string directory;
    EXPECT_FALSE(FindBackupClientDirectory(directory));
    sleeper->Kill();
}

TEST_F(ProcessSearchMachineTest, WithoutBrandingTheMarkerIsMiravane) {
    UseNoBranding();
    const std::string client = MakeFolder("client");
    std::shared_ptr<Process> sleeper = seedrig::StartSleeper(client + "/Miravane.exe");

    std::string directory;
    ASSERT_TRUE(FindBackupClientDirectory(directory));
    // Another test's stand-in may run with a lower id; every match lies in
    // a folder holding the marker.
    EXPECT_TRUE(fs::exists(directory + "/Miravane.exe")) << directory;
    sleeper->Kill();
}

TEST_F(ProcessSearchMachineTest, KillEndsOnlyTheLowestMatch) {
    const std::string name = UniqueName("Sleeper");
    std::shared_ptr<Process> a = seedrig::StartSleeper(MakeFolder("a") + "/" + name);
    std::shared_ptr<Process> b = seedrig::StartSleeper(MakeFolder("b") + "/" + name);
    std::shared_ptr<Process> lower = a->GetId() < b->GetId() ? a : b;
    std::shared_ptr<Process> higher = a->GetId() < b->GetId() ? b : a;

    TerminateProcessByName(name);
    EXPECT_TRUE(lower->Wait(5000));
    EXPECT_TRUE(higher->IsRunning());

    TerminateProcessByName(name);
    EXPECT_TRUE(higher->Wait(5000));
    TerminateProcessByName(name);  // none left: nothing happens
}

TEST_F(ProcessSearchMachineTest, KillNeverEndsTheCallingProcess) {
    // The last three parts of the test program's own path: a text that only
    // this program holds, and a stand-in placed below the same three parts.
    const fs::path ownPath = fs::read_symlink("/proc/self/exe");
    const fs::path tail =
        ownPath.parent_path().parent_path().filename() / ownPath.parent_path().filename() / ownPath.filename();
    fs::create_directories(folder_.Path() / tail.parent_path());
    std::shared_ptr<Process> other = seedrig::StartSleeper((folder_.Path() / tail).string());

    TerminateProcessByName(tail.string());
    EXPECT_TRUE(other->Wait(5000));
}

}  // namespace
