#include "foundation/AtomicFile.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // A test may leave the folder read-only; it must be writable to go.
    void TearDown() override { fs::permissions(dir_, fs::perms::owner_all); }
    std::size_t Entries() const { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }
    // The names in a folder.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    static struct stat Info(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
        return info;
    }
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

// As root, a file of another user or group keeps both, and its mode with
// it (the set-group-ID bit too, which a change of owner would clear).
TEST_F(AtomicFileTest, TheReplacementKeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    const Case cases[] = {{65534, 65534, 0640}, {0, 65534, 0604}, {65534, 0, 02750}};
    const fs::path target = dir_ / "config.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + ":" + std::to_string(c.gid) + " " + std::to_string(c.mode));
        WriteFile(target, "old");
        ASSERT_EQ(0, ::chown(target.c_str(), c.uid, c.gid));
        ASSERT_EQ(0, ::chmod(target.c_str(), c.mode));
        ASSERT_TRUE(WriteFileAtomically(target.string(), "new"));
        const struct stat info = Info(target);
        EXPECT_EQ(c.uid, info.st_uid);
        EXPECT_EQ(c.gid, info.st_gid);
        EXPECT_EQ(c.mode, info.st_mode & 07777);
        EXPECT_EQ("new", ReadFile(target));
    }
}

// A writer that is not root cannot give the replacement root's file's owner:
// the file stays as it was rather than becoming the writer's.
TEST_F(AtomicFileTest, AnOwnerThatCannotBeKeptLeavesTheFileAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as another user";
    const fs::path target = dir_ / "config.ini";
    WriteFile(target, "keep me");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0666));
    ASSERT_EQ(0, ::chmod(dir_.c_str(), 0777));
    auto writeAsNobody = [&target] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
        std::string error;
        AtomicWriteStep step = AtomicWriteStep::kNone;
        const bool written = WriteFileAtomically(target.string(), "new", AtomicWriteOptions(), &error, &step);
        std::_Exit(!written && step == AtomicWriteStep::kWrite &&
                           error.find("Cannot keep the owner and group of " + target.string()) == 0
                       ? 0
                       : 1);
    };
    EXPECT_EXIT(writeAsNobody(), testing::ExitedWithCode(0), "");
    EXPECT_EQ("keep me", ReadFile(target));
    EXPECT_EQ(0u, Info(target).st_uid);
    EXPECT_EQ(1u, Entries());
}

// A link keeps pointing where it did; the file it leads to gets the bytes,
// replaced in its own folder.
TEST_F(AtomicFileTest, WritesThroughLinksIntoTheFileTheyLeadTo) {
    fs::create_directories(dir_ / "real");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its text; the first is written
        std::string file;                                        // where the bytes land
    };
    const Case cases[] = {
        {"absolute", {{"a.ini", (dir_ / "real" / "a").string()}}, "real/a"},
        {"relative chain", {{"b.ini", "b2.ini"}, {"b2.ini", "real/b"}}, "real/b"},
        {"to a missing file", {{"c.ini", "real/c"}}, "real/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool existing = std::string(c.name) != "to a missing file";
        if (existing) {
            WriteFile(dir_ / c.file, "old");
            ASSERT_EQ(0, ::chmod((dir_ / c.file).c_str(), 0640));
        }
        for (const auto& link : c.links) fs::create_symlink(link.second, dir_ / link.first);

        ASSERT_TRUE(WriteFileAtomically((dir_ / c.links.front().first).string(), "new"));
        for (const auto& link : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir_ / link.first));
            EXPECT_EQ(link.second, fs::read_symlink(dir_ / link.first).string());
        }
        EXPECT_EQ("new", ReadFile(dir_ / c.file));
        EXPECT_EQ(existing ? 0640u : 0644u, Info(dir_ / c.file).st_mode & 07777);
    }
    // No temporary file was left beside the links or the files.
    EXPECT_EQ((std::set<std::string>{"a.ini", "b.ini", "b2.ini", "c.ini", "real"}), Names(dir_));
    EXPECT_EQ((std::set<std::string>{"a", "b", "c"}), Names(dir_ / "real"));
}

TEST_F(AtomicFileTest, LinksThatCannotOrMayNotBeFollowedAreRefused) {
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    std::string error;
    AtomicWriteStep step = AtomicWriteStep::kNone;
    EXPECT_FALSE(WriteFileAtomically((dir_ / "loop1").string(), "x", AtomicWriteOptions(), &error, &step));
    EXPECT_EQ(AtomicWriteStep::kCheckTarget, step);
    EXPECT_EQ(0u, error.find("Cannot follow the links of " + (dir_ / "loop1").string() + ": ")) << error;

    if (::geteuid() != 0) return;
    // A link that another user planted leads root only to that user's files.
    const fs::path file = dir_ / "root-owned";
    const fs::path link = dir_ / "planted.ini";
    WriteFile(file, "root's");
    fs::create_symlink(file, link);
    ASSERT_EQ(0, ::lchown(link.c_str(), 65534, 65534));
    EXPECT_FALSE(WriteFileAtomically(link.string(), "x", AtomicWriteOptions(), &error, &step));
    EXPECT_EQ(AtomicWriteStep::kCheckTarget, step);
    EXPECT_EQ("root's", ReadFile(file));
    ASSERT_EQ(0, ::chown(file.c_str(), 65534, 65534));
    EXPECT_TRUE(WriteFileAtomically(link.string(), "theirs"));
    EXPECT_EQ("theirs", ReadFile(file));
    EXPECT_TRUE(fs::is_symlink(link));
}

// A writer killed mid-write leaves its temporary file; the next write of the
// same target removes it. A live writer's file (its lock held) stays, unless
// it is older than a minute; files of other targets stay.
TEST_F(AtomicFileTest, TemporaryFilesOfKilledWritersAreRemovedLiveOnesKept) {
    const fs::path target = dir_ / "config.ini";
    WriteFile(target, "old");
    auto writeUntilKilled = [&target] {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);  // SIGXFSZ ends the writer in its write
        WriteFileAtomically(target.string(), std::string(4096, 'x'));
        std::_Exit(0);
    };
    EXPECT_EXIT(writeUntilKilled(), testing::KilledBySignal(SIGXFSZ), "");
    std::set<std::string> left = Names(dir_);
    ASSERT_EQ(2u, left.size());
    const std::string killed = *left.rbegin();
    ASSERT_EQ(0u, killed.find("config.ini.tmp-"));

    // Two live writers: real processes that hold their files' locks.
    std::vector<pid_t> writers;
    for (const char* name : {"config.ini.tmp-Live01", "config.ini.tmp-Old001"}) {
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        const std::string path = (dir_ / name).string();
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "r", 1) != 1) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(1, ::read(ready[0], &byte, 1));
        ::close(ready[0]);
        writers.push_back(child);
    }
    // One of them has been at it for two minutes.
    const struct timeval past[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    ASSERT_EQ(0, ::utimes((dir_ / "config.ini.tmp-Old001").c_str(), past));
    for (const char* name : {"other.ini.tmp-Abc123", "config.ini.tmp-Abc1234", "config.ini.tmp-Ab.123"}) {
        WriteFile(dir_ / name, "not ours");
    }

    EXPECT_TRUE(WriteFileAtomically(target.string(), "new"));
    for (pid_t writer : writers) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    EXPECT_EQ("new", ReadFile(target));
    EXPECT_EQ((std::set<std::string>{"config.ini", "config.ini.tmp-Ab.123", "config.ini.tmp-Abc1234",
                                     "config.ini.tmp-Live01", "other.ini.tmp-Abc123"}),
              Names(dir_));
}

// Writers of one folder take turns; one that waits too long gives up and
// leaves the file alone.
TEST_F(AtomicFileTest, AWriterWaitsForTheLockWithABound) {
    const fs::path target = dir_ / "config.ini";
    WriteFile(target, "old");
    const int holder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, holder);
    ASSERT_EQ(0, ::flock(holder, LOCK_EX));

    AtomicWriteOptions impatient;
    impatient.lockWaitMilliseconds = 200;
    std::string error;
    AtomicWriteStep step = AtomicWriteStep::kNone;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteFileAtomically(target.string(), "new", impatient, &error, &step));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(AtomicWriteStep::kLock, step);
    EXPECT_NE(std::string::npos, error.find("for more than 200 ms")) << error;
    EXPECT_EQ("old", ReadFile(target));

    // Let go while the next writer waits: it goes on.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(holder);
    });
    EXPECT_TRUE(WriteFileAtomically(target.string(), "new"));
    release.join();
    EXPECT_EQ("new", ReadFile(target));
}

// Another program (one that takes no lock) writes the file between the read
// and the rename: the change is made again on what it wrote.
TEST_F(AtomicFileTest, AnUpdateIsMadeAgainOnWhatAnotherProgramWrote) {
    const fs::path target = dir_ / "config.ini";
    WriteFile(target, "a\n");
    std::vector<std::string> seen;
    const FileChange append = [&seen](const FileReadResult& read, const std::string& current,
                                      std::string& replacement, std::string&) {
        seen.push_back(read.Succeeded() ? current : "<missing>");
        replacement = current + "ours\n";
        return true;
    };
    AtomicWriteOptions options;
    int writes = 0;
    options.beforeReplaceForTesting = [&] {
        // In place, the same size: only the bytes tell the change.
        if (writes++ == 0) std::ofstream(target, std::ios::binary | std::ios::in | std::ios::out) << "b";
    };
    ASSERT_TRUE(UpdateFileAtomically(target.string(), append, options));
    EXPECT_EQ("b\nours\n", ReadFile(target));
    EXPECT_EQ((std::vector<std::string>{"a\n", "b\n"}), seen);

    // A program that writes at every try wins; nothing of ours is left.
    options.beforeReplaceForTesting = [&] { WriteFile(target, "theirs " + std::to_string(writes++)); };
    std::string error;
    AtomicWriteStep step = AtomicWriteStep::kNone;
    EXPECT_FALSE(UpdateFileAtomically(target.string(), append, options, &error, &step));
    EXPECT_EQ(AtomicWriteStep::kKeptChanging, step);
    EXPECT_EQ("theirs " + std::to_string(writes - 1), ReadFile(target));
    EXPECT_EQ(1u, Entries());

    // A missing file is handed over as one; a refusal leaves everything alone.
    seen.clear();
    ASSERT_TRUE(UpdateFileAtomically((dir_ / "new.ini").string(), append));
    EXPECT_EQ((std::vector<std::string>{"<missing>"}), seen);
    const FileChange refuse = [](const FileReadResult&, const std::string&, std::string&, std::string& why) {
        why = "not today";
        return false;
    };
    EXPECT_FALSE(UpdateFileAtomically(target.string(), refuse, AtomicWriteOptions(), &error, &step));
    EXPECT_EQ(AtomicWriteStep::kChange, step);
    EXPECT_EQ("not today", error);
}

}  // namespace
