/*
 * Checks how ResolveTempPath and GetTempDirectory choose a temporary folder from the environment.
 * The fixture makes a scratch folder first, then clears TMP, TEMP, TMPDIR and PROGRAMDATA; each
 * ScopedEnv puts its variable back when the test ends. Each test sets some variables under the
 * scratch folder and compares the result, which ends in a slash when it came from a single folder.
 */
#include "foundation/TempDirectory.h"

#include "foundation/Logger.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class TempDirectoryTest : public ::testing::Test {
protected:
    std::string Root() const { return folder_.String(); }

    // The folder is made before the variables are unset, under the system's
    // own temporary folder.
    testsupport::TempFolder folder_{"tempdir"};
    // Bound after folder_ is built; members initialize in declaration order, so folder_ must stay
    // declared first.
    const fs::path& root_ = folder_.Path();
    testsupport::ScopedEnv tmp_{"TMP", nullptr};
    testsupport::ScopedEnv temp_{"TEMP", nullptr};
    testsupport::ScopedEnv tmpDir_{"TMPDIR", nullptr};
    testsupport::ScopedEnv programData_{"PROGRAMDATA", nullptr};
};

TEST_F(TempDirectoryTest, VariablesInOrderThenTmp) {
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    fs::create_directories(root_ / "c");
    // With every variable cleared, the result falls back to /tmp/.
    EXPECT_EQ("/tmp/", ResolveTempPath());
    ::setenv("TMPDIR", (Root() + "/c").c_str(), 1);
    // A missing trailing slash is added; one already there is not doubled.
    EXPECT_EQ(Root() + "/c/", ResolveTempPath());
    ::setenv("TEMP", (Root() + "/b/").c_str(), 1);
    EXPECT_EQ(Root() + "/b/", ResolveTempPath());
    ::setenv("TMP", (Root() + "/a").c_str(), 1);
    // TMP outranks TEMP, which outranks TMPDIR.
    EXPECT_EQ(Root() + "/a/", ResolveTempPath());
    ::setenv("TMP", "", 1);  // empty counts as not set
    EXPECT_EQ(Root() + "/b/", ResolveTempPath());
}

TEST_F(TempDirectoryTest, SeveralFoldersGiveTheFirst) {
    ::setenv("TEMP", (Root() + "/one;" + Root() + "/two").c_str(), 1);
    // A semicolon-separated list gives its first folder, and no slash is added in this case.
    EXPECT_EQ(Root() + "/one", ResolveTempPath());
}

TEST_F(TempDirectoryTest, AMissingFolderIsUsedAsItIsAndCreated) {
    std::string missing = Root() + "/not/there";
    ::setenv("TMP", missing.c_str(), 1);
    ::setenv("TEMP", missing.c_str(), 1);
    EXPECT_EQ(missing + "/", ResolveTempPath());
    // GetTempDirectory returns the same text as the resolver and also creates the folder.
    EXPECT_EQ(missing + "/", GetTempDirectory());
    EXPECT_TRUE(fs::is_directory(missing));
}

TEST_F(TempDirectoryTest, NothingUsableLogsAWarning) {
    ::setenv("PROGRAMDATA", Root().c_str(), 1);
    Logger& logger = static_cast<Logger&>(GetLogger());
    logger.Close();  // a file left open by an earlier test would take the line
    logger.SetLevel(LogLevelWarning);
    logger.SetName("TempTest");
    ::setenv("TMP", ";" , 1);
    EXPECT_EQ("", ResolveTempPath());
    logger.SetName("");
    logger.SetLevel(LogLevelNone);
    logger.Close();

    std::string content;
    // Takes the content of the last file found; the logger writes one file per name.
    for (const auto& entry : fs::directory_iterator(root_ / "logs" / "TempTest")) {
        content = testsupport::ReadFile(entry.path());
    }
    EXPECT_NE(std::string::npos, content.find("] [W] [")) << content;
    EXPECT_NE(std::string::npos,
              content.find("] Problem encountered during processing of TEMP path. Possible wrong TMP or "
                           "TEMP variable.\r\n"))
        << content;
}

TEST_F(TempDirectoryTest, AFolderThatCannotBeCreatedRaises) {
    // A plain file where a folder is needed makes creating the path below it impossible.
    std::ofstream(root_ / "file") << "x";
    ::setenv("TMP", (Root() + "/file/sub").c_str(), 1);
    EXPECT_THROW(GetTempDirectory(), fs::filesystem_error);
}

}  // namespace
