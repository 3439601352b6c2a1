/*
 * Checks file reading and path text helpers: ReadWholeFile fills a string and, on failure, reports
 * the failed step and the errno value, FolderOfPath takes the folder part of a path, and
 * ToCrLfLineEnds rewrites line feeds. The read test builds a temporary folder holding a large
 * file, an empty file, a subfolder and a FIFO to reach each outcome.
 */
#include "foundation/FileText.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(FileTextTest, ReadsWholeFilesAndSaysWhichStepFailed) {
    testsupport::TempFolder folder("file-text");
    std::string bytes(100000, 'x');  // more than one read
    bytes[0] = '\0';
    bytes.back() = '\n';
    testsupport::WriteFile(folder.PathOf("data"), bytes);
    testsupport::WriteFile(folder.PathOf("empty"), "");
    fs::create_directory(folder.PathOf("folder"));
    ASSERT_EQ(0, ::mkfifo(folder.PathOf("fifo").c_str(), 0600));

    // content starts non-empty to show that each successful read replaces it and each failed read
    // clears it.
    std::string content = "stale";
    EXPECT_TRUE(ReadWholeFile(folder.PathOf("data"), content).Succeeded());
    EXPECT_EQ(bytes, content);
    EXPECT_TRUE(ReadWholeFile(folder.PathOf("empty"), content).Succeeded());
    EXPECT_EQ("", content);
    // The third argument limits how many bytes are read, here the first 10.
    EXPECT_TRUE(ReadWholeFile(folder.PathOf("data"), content, 10).Succeeded());
    EXPECT_EQ(bytes.substr(0, 10), content);

    // The kernel's files report a size of 0 and are read to their end.
    EXPECT_TRUE(ReadWholeFile("/proc/self/stat", content).Succeeded());
    EXPECT_EQ(0u, content.find(std::to_string(::getpid()) + " ("));

    struct Failure {
        std::string path;
        FileReadStep step;
        int error;
    };
    // A missing path, or one below a regular file, fails at open; a folder and a FIFO open but
    // fail at read.
    const Failure failures[] = {
        {folder.PathOf("missing"), FileReadStep::kOpen, ENOENT},
        {folder.PathOf("data") + "/below-a-file", FileReadStep::kOpen, ENOTDIR},
        {folder.PathOf("folder"), FileReadStep::kRead, EISDIR},
        {folder.PathOf("fifo"), FileReadStep::kRead, EINVAL},  // refused without waiting for a writer
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.path);
        content = "stale";
        const FileReadResult result = ReadWholeFile(f.path, content);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(f.step, result.failedStep);
        EXPECT_EQ(f.error, result.error);
        EXPECT_EQ("", content);
    }
}

TEST(FileTextTest, FolderOfPath) {
    // The folder is everything before the last slash: no slash gives ".", a file at the root gives
    // "/", and of a double slash only the last one is removed.
    const std::pair<const char*, const char*> cases[] = {
        {"/var/lib/x.log", "/var/lib"}, {"/x", "/"}, {"x", "."}, {"", "."}, {"a/b/", "a/b"}, {"a//b", "a/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, FolderOfPath(c.first)) << c.first;
}

TEST(FileTextTest, LineFeedsBecomeCarriageReturnLineFeeds) {
    EXPECT_EQ("a\r\nb\r\n", ToCrLfLineEnds("a\nb\n"));
    EXPECT_EQ("\r\n\r\n", ToCrLfLineEnds("\n\n"));
    // Every LF gets a CR put before it, even one already preceded by a CR.
    EXPECT_EQ("a\r\r\n", ToCrLfLineEnds("a\r\n"));  // as a text-mode write does
    EXPECT_EQ("no line end", ToCrLfLineEnds("no line end"));
    EXPECT_EQ(std::string("\0\r\n", 3), ToCrLfLineEnds(std::string("\0\n", 2)));
}

}  // namespace
