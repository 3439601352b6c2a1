#pragma once
// Files and folders for tests: a temporary folder of the test's own, and
// whole-file reads and writes in binary mode.

#include "foundation/FileText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

// A new, empty folder below the system's temporary folder, removed with all
// it holds when the object goes. Its name is the prefix, the process id, a
// number counted up within the process and the running test's name: no two
// objects share a folder, also across test programs that CTest runs at the
// same time and when a test runs again (--gtest_repeat).
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        static int made = 0;
        std::string name = prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
            name += std::string("-") + test->name();
        }
        for (char& c : name) {
            if (c == '/') c = '_';  // parameterised tests are named "Name/0"
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder's path as text.
    std::string String() const { return path_.string(); }
    // The path of `name` inside the folder.
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The whole regular file's bytes, unchanged (ReadWholeFile); empty when it
// cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    ReadWholeFile(path.string(), bytes);
    return bytes;
}

// Replaces the file's contents with exactly these bytes (creating it).
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace testsupport
