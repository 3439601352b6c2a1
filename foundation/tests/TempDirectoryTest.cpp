#include "foundation/TempDirectory.h"

#include "foundation/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

class TempDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("tempdir-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const char* name : {"TMP", "TEMP", "TMPDIR", "PROGRAMDATA"}) {
            const char* value = std::getenv(name);
            if (value) saved_[name] = value;
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : {"TMP", "TEMP", "TMPDIR", "PROGRAMDATA"}) {
            auto found = saved_.find(name);
            if (found != saved_.end()) ::setenv(name, found->second.c_str(), 1);
            else ::unsetenv(name);
        }
        fs::remove_all(root_);
    }
    std::string Root() const { return root_.string(); }

    fs::path root_;
    std::map<std::string, std::string> saved_;
};

TEST_F(TempDirectoryTest, VariablesInOrderThenTmp) {
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    fs::create_directories(root_ / "c");
    EXPECT_EQ("/tmp/", ResolveTempPath());
    ::setenv("TMPDIR", (Root() + "/c").c_str(), 1);
    EXPECT_EQ(Root() + "/c/", ResolveTempPath());
    ::setenv("TEMP", (Root() + "/b/").c_str(), 1);
    EXPECT_EQ(Root() + "/b/", ResolveTempPath());
    ::setenv("TMP", (Root() + "/a").c_str(), 1);
    EXPECT_EQ(Root() + "/a/", ResolveTempPath());
    ::setenv("TMP", "", 1);  // empty counts as not set
    EXPECT_EQ(Root() + "/b/", ResolveTempPath());
}

TEST_F(TempDirectoryTest, SeveralFoldersGiveTheFirst) {
    ::setenv("TEMP", (Root() + "/one;" + Root() + "/two").c_str(), 1);
    EXPECT_EQ(Root() + "/one", ResolveTempPath());
}

TEST_F(TempDirectoryTest, AMissingFolderIsUsedAsItIsAndCreated) {
    std::string missing = Root() + "/not/there";
    ::setenv("TMP", missing.c_str(), 1);
    ::setenv("TEMP", missing.c_str(), 1);
    EXPECT_EQ(missing + "/", ResolveTempPath());
    EXPECT_EQ(missing + "/", GetTempDirectory());
    EXPECT_TRUE(fs::is_directory(missing));
}

TEST_F(TempDirectoryTest, NothingUsableLogsAWarning) {
    ::setenv("PROGRAMDATA", Root().c_str(), 1);
    Logger& logger = static_cast<Logger&>(GetLogger());
    logger.SetLevel(LogLevelWarning);
    logger.SetName("TempTest");
    ::setenv("TMP", ";" , 1);
    EXPECT_EQ("", ResolveTempPath());
    logger.SetName("");
    logger.SetLevel(LogLevelNone);
    logger.Close();

    std::string content;
    for (const auto& entry : fs::directory_iterator(root_ / "logs" / "TempTest")) {
        std::ifstream in(entry.path(), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(std::string::npos, content.find("] [W] [")) << content;
    EXPECT_NE(std::string::npos,
              content.find("] Problem encountered during processing of TEMP path. Possible wrong TMP or "
                           "TEMP variable.\r\n"))
        << content;
}

TEST_F(TempDirectoryTest, AFolderThatCannotBeCreatedRaises) {
    std::ofstream(root_ / "file") << "x";
    ::setenv("TMP", (Root() + "/file/sub").c_str(), 1);
    EXPECT_THROW(GetTempDirectory(), fs::filesystem_error);
}

}  // namespace
