#include "foundation/AtomicFile.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // A test may leave the folder read-only; it must be writable to go.
    void TearDown() override { fs::permissions(dir_, fs::perms::owner_all); }
    std::size_t Entries() const { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }
    testsupport::TempFolder folder_{"atomic"};
    const fs::path& dir_ = folder_.Path();
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndKeepsItsMode) {
    fs::path target = dir_ / "config.ini";
    { std::ofstream(target) << "old contents that are longer than the new ones"; }
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(target.string(), std::string("a\r\nb\0c", 6)));
    EXPECT_EQ(std::string("a\r\nb\0c", 6), ReadFile(target));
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
    EXPECT_EQ("keep me", ReadFile(target));
}

// A write that stops half-way (a full disk, here a file-size limit that
// root is subject to too) leaves the old file whole and no temporary file.
TEST_F(AtomicFileTest, AWriteThatStopsHalfWayLeavesTheOldFileWhole) {
    fs::path target = dir_ / "config.ini";
    { std::ofstream(target) << "keep me"; }
    auto writeUnderLimit = [&target] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        bool written = WriteFileAtomically(target.string(), std::string(4096, 'x'), AtomicWriteOptions(), &error);
        std::_Exit(!written && error.find("Cannot write") != std::string::npos ? 0 : 1);
    };
    EXPECT_EXIT(writeUnderLimit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ("keep me", ReadFile(target));
    EXPECT_EQ(1u, Entries());
}

TEST_F(AtomicFileTest, RefusesToReplaceAFolder) {
    fs::create_directories(dir_ / "sub");
    AtomicWriteStep step = AtomicWriteStep::kNone;
    EXPECT_FALSE(WriteFileAtomically((dir_ / "sub").string(), "x", AtomicWriteOptions(), nullptr, &step));
    EXPECT_EQ(AtomicWriteStep::kCheckTarget, step);
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(AtomicFileTest, AMissingFolderIsAnError) {
    std::string error;
    AtomicWriteStep step = AtomicWriteStep::kNone;
    const std::string path = (dir_ / "no" / "such.ini").string();
    EXPECT_FALSE(WriteFileAtomically(path, "x", AtomicWriteOptions(), &error, &step));
    EXPECT_EQ(AtomicWriteStep::kCreateTemporary, step);
    EXPECT_EQ(0u, error.find("Cannot create a temporary file beside " + path + ": ")) << error;
}

}  // namespace
