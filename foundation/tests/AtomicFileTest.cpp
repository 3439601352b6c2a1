#include "foundation/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("atomic-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t Entries() const { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }
    fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndKeepsItsMode) {
    fs::path target = dir_ / "config.ini";
    { std::ofstream(target) << "old contents that are longer than the new ones"; }
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(target.string(), std::string("a\r\nb\0c", 6)));
    EXPECT_EQ(std::string("a\r\nb\0c", 6), Read(target));
    struct stat st;
    ASSERT_EQ(0, ::stat(target.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_EQ(1u, Entries());  // no temporary file left
}

TEST_F(AtomicFileTest, NewSecretFilesAreOwnerOnly) {
    fs::path target = dir_ / "secret.ini";
    AtomicWriteOptions options;
    options.secret = true;
    ASSERT_TRUE(WriteFileAtomically(target.string(), "Password=x\r\n", options));
    struct stat st;
    ASSERT_EQ(0, ::stat(target.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileWhole) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    fs::path target = dir_ / "config.ini";
    { std::ofstream(target) << "keep me"; }
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target.string(), "new", AtomicWriteOptions(), &error));
    EXPECT_NE(std::string::npos, error.find("config.ini"));
    EXPECT_EQ("keep me", Read(target));
}

TEST_F(AtomicFileTest, RefusesToReplaceAFolder) {
    fs::create_directories(dir_ / "sub");
    EXPECT_FALSE(WriteFileAtomically((dir_ / "sub").string(), "x"));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(AtomicFileTest, AMissingFolderIsAnError) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically((dir_ / "no" / "such.ini").string(), "x", AtomicWriteOptions(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
