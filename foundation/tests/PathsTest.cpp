/*
 * Tests the path helpers: joining, the executable's folder and the files beside it, the common
 * application-data folder, the named folders beneath it, and folder creation on request. The
 * common folder comes from PROGRAMDATA and falls back to /var/lib. Branding values can add two
 * folder levels beneath it. The fixture points PROGRAMDATA at a temporary data folder and uses a
 * branding file inside the temporary folder, so every named folder can be compared against Data().
 */
#include "foundation/Paths.h"

#include "foundation/BrandingConfig.h"
#include "testsupport/ScopedBranding.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(JoinPathTest, AddsOneSeparatorWhereNeeded) {
    struct Case {
        const char* base;
        const char* part;
        const char* joined;
    };
    const Case cases[] = {
        {"/var/lib", "logs", "/var/lib/logs"},
        {"/var/lib/", "logs", "/var/lib/logs"},
        {"C:", "logs", "C:logs"},
        {"", "UITemplates", "UITemplates"},
        {"/a", "/b", "/a/b"},
        {"/a", "\\b", "/a\\b"},
        {"/a", "", "/a"},
        {"", "", ""},
    };
    // No separator is added after an empty base, or when the base ends in '/' or ':'. A leading
    // '/' in the part is not doubled, a leading backslash counts as a separator, and an empty part
    // leaves the base unchanged.
    for (const Case& c : cases) EXPECT_EQ(c.joined, JoinPath(c.base, c.part)) << c.base << " + " << c.part;
}

// A temporary common application-data folder and a branding file of the
// test's own in place of the one beside the test program.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root_ / "data"); }
    std::string Data() const { return (root_ / "data").string(); }

    testsupport::TempFolder folder_{"paths"};
    // Members are initialized in declaration order, so folder_ must come first: root_ refers into
    // it, and programData_ and branding_ use root_ while they are built.
    const fs::path& root_ = folder_.Path();
    testsupport::ScopedEnv programData_{"PROGRAMDATA", Data()};
    testsupport::ScopedBrandingFile branding_{(root_ / "Backup.Branding.config").string()};
};

TEST_F(PathsTest, ExecutableFolderAndTheFilesBesideIt) {
    // /proc/self/exe names the running binary; canonical resolves the link so it compares with
    // what GetModulePath reports.
    fs::path exe = fs::canonical("/proc/self/exe");
    EXPECT_EQ(exe.string(), GetModulePath());
    EXPECT_EQ(exe.parent_path().string(), GetExecutableDirectory());
    EXPECT_EQ((exe.parent_path() / "Backup.Branding.config").string(), GetBrandingConfigPath());
    EXPECT_EQ((exe.parent_path() / "update").string(), GetUpdateDirectory());
    // With argument 0, both the base and the config folder are the executable's folder; levels 1
    // and 2 are pinned in the tests below.
    EXPECT_EQ(GetExecutableDirectory(), GetBaseDirectory(0));
    EXPECT_EQ(GetExecutableDirectory(), GetConfigDirectory(0));
}

TEST_F(PathsTest, CommonAppDataFolderComesFromTheEnvironment) {
    EXPECT_EQ(Data(), GetCommonAppDataDirectory());
    ::setenv("PROGRAMDATA", "", 1);
    // An empty value counts the same as an unset one: both fall back to /var/lib.
    EXPECT_EQ("/var/lib", GetCommonAppDataDirectory());
    ::unsetenv("PROGRAMDATA");
    EXPECT_EQ("/var/lib", GetCommonAppDataDirectory());
}

TEST_F(PathsTest, NamedFoldersWithoutBranding) {
    EXPECT_EQ(Data(), GetProgramDataDirectory());
    EXPECT_EQ(Data(), GetBaseDirectory(1));
    EXPECT_EQ(Data() + "/logs", GetLogsRootDirectory());
    EXPECT_EQ(Data() + "/dumps", GetDumpsDirectory());
    EXPECT_EQ(Data() + "/storage", GetStorageDirectory());
    EXPECT_EQ(Data() + "/UITemplates", GetUITemplatesDirectory(1));
    EXPECT_EQ(Data() + "/ExtraFiles", GetExtraFilesDirectory(1));
    EXPECT_EQ(Data() + "/config/CMC", GetCmcConfigPath());
    // Level 2 gives an empty base, so joined folders come out relative. An unknown level such as
    // -1 gives the same result.
    EXPECT_EQ("", GetBaseDirectory(2));
    EXPECT_EQ("UITemplates", GetUITemplatesDirectory(2));
    EXPECT_EQ("ExtraFiles", GetExtraFilesDirectory(-1));
}

TEST_F(PathsTest, BrandingValuesNameTwoFolderLevels) {
    {
        // The values are set inside a block that ends before the lookups, so they must still be
        // seen by GetProgramDataDirectory after this object is gone.
        BrandingConfig branding(BrandingStrictness::kLenient, "");
        branding.SetValue(kBrandingDataFolderOuter, "Vendor");
        branding.SetValue(kBrandingDataFolderInner, "Product");
    }
    EXPECT_EQ(Data() + "/Vendor/Product", GetProgramDataDirectory());
    EXPECT_EQ(Data() + "/Vendor/Product/logs/Tamberlo", GetLogDirectory("Tamberlo", false));
    EXPECT_EQ(Data() + "/Vendor/Product/config/CMC", GetCmcConfigPath());
}

TEST_F(PathsTest, BrandingValuesThatWouldLeaveTheFolderAreNotUsed) {
    // Each value would climb out of the data folder, stay in it, reach below it or name an
    // absolute path. Any one of them makes both levels be ignored, leaving the data folder itself.
    const char* bad[] = {"..", ".", "../../etc", "a/b", "a\\b", "/abs"};
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        BrandingConfig branding(BrandingStrictness::kLenient, "");
        branding.SetValue(kBrandingDataFolderOuter, value);
        branding.SetValue(kBrandingDataFolderInner, value);
        EXPECT_EQ(Data(), GetProgramDataDirectory());
    }
}

TEST_F(PathsTest, FoldersAreCreatedOnlyOnRequest) {
    std::string logs = GetLogDirectory("Tamberlo", false);
    EXPECT_EQ(Data() + "/logs/Tamberlo", logs);
    EXPECT_FALSE(fs::exists(logs));
    EXPECT_EQ(logs, GetLogDirectory("Tamberlo", true));
    EXPECT_TRUE(fs::is_directory(logs));
    // Asking again for a folder that already exists returns the same path without error.
    EXPECT_EQ(logs, EnsureDirectory(logs, true));  // already there

    EXPECT_EQ(Data() + "/storage/user", GetStorageSubdirectory("user", true));
    EXPECT_TRUE(fs::is_directory(Data() + "/storage/user"));

    EXPECT_TRUE(CreateDirectories(Data() + "/x/y"));
    // CreateDirectories reports whether it created anything, so the second call on an existing
    // path returns false.
    EXPECT_FALSE(CreateDirectories(Data() + "/x/y"));
}

// A regular file inside the path makes creation impossible. With false, EnsureDirectory returns
// the path unchecked. With true it throws filesystem_error, and so does CreateDirectories.
TEST_F(PathsTest, AFolderThatCannotBeCreatedRaisesTheFileSystemError) {
    std::ofstream(root_ / "file") << "x";
    std::string below = (root_ / "file" / "sub").string();
    EXPECT_EQ(below, EnsureDirectory(below, false));  // not checked
    EXPECT_THROW(EnsureDirectory(below, true), fs::filesystem_error);
    EXPECT_THROW(CreateDirectories(below), fs::filesystem_error);
}

}  // namespace
