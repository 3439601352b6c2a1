/*
 * Tests the machine query functions: environment expansion, ProgramFiles folders, disk space,
 * hardware address text, mount table lookup, volume lookup and read checks. It also tests
 * FileFinder's wildcard search and its attribute bits. Failing queries throw Exception with code
 * 101 and a message the tests compare, and ExpandError turns such a throw into its message so
 * error cases fit one table. The tests work in temporary folders and with scoped environment
 * variables.
 */
#include "foundation/MachineQueries.h"

#include "foundation/Exception.h"
#include "foundation/FileFinder.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

namespace {
using testsupport::ScopedEnv;

// Returns the Exception's message after checking that its code is 101, or 'no error' when nothing
// throws.
std::string ExpandError(const std::string& text) {
    try {
        ExpandEnvironmentVariables(text);
    } catch (const Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        return e.what();
    }
    return "no error";
}

TEST(ExpandEnvironmentVariablesTest, ExpandsDefinedAndRejectsUndefinedVariables) {
    ScopedEnv a("TAMBERLO_TEST_A", "alpha");
    // Defined but empty, so it expands to nothing.
    ScopedEnv b("TAMBERLO_TEST_B", "");
    // nullptr unsets the variable for the test.
    ScopedEnv missing("TAMBERLO_TEST_MISSING", nullptr);
    const struct {
        std::string text, expanded;
    } expansions[] = {
        {"", ""},
        {"plain", "plain"},
        {"%TAMBERLO_TEST_A%", "alpha"},
        {"x%TAMBERLO_TEST_A%y%TAMBERLO_TEST_A%", "xalphayalpha"},
        {"[%TAMBERLO_TEST_B%]", "[]"},
    };
    for (const auto& c : expansions) EXPECT_EQ(c.expanded, ExpandEnvironmentVariables(c.text)) << c.text;

    const struct {
        std::string text, message;
    } errors[] = {
        {"%TAMBERLO_TEST_MISSING%\\x", "Undefined variable \"%TAMBERLO_TEST_MISSING%\""},
        {"50% of it", "Undefined variable \"% of it\""},  // a single percent sign
        {"%TAMBERLO_TEST_A%%", "Undefined variable \"%\""},
        {"100%% %TAMBERLO_TEST_A%", "Undefined variable \"%%\""},
    };
    for (const auto& c : errors) EXPECT_EQ(c.message, ExpandError(c.text)) << c.text;

    // The result must fit 16383 characters.
    EXPECT_EQ(16383u, ExpandEnvironmentVariables(std::string(16383, 'x')).size());
    EXPECT_NE("no error", ExpandError(std::string(16384, 'x')));
}

TEST(ExpandEnvironmentVariablesTest, ProgramFilesFoldersThatExist) {
    {
        ScopedEnv first("ProgramFiles", "/opt/programs");
        ScopedEnv second("ProgramFiles(x86)", "/opt/programs32");
        // Values come back in this order: ProgramFiles, then ProgramFiles(x86).
        EXPECT_EQ((std::vector<std::string>{"/opt/programs", "/opt/programs32"}), GetProgramFilesDirectories());
    }
    ScopedEnv first("ProgramFiles", "/opt/programs");
    ScopedEnv second("ProgramFiles(x86)", nullptr);
    // An unset variable is left out.
    EXPECT_EQ(std::vector<std::string>{"/opt/programs"}, GetProgramFilesDirectories());
}

TEST(MachineQueriesTest, FreeDiskSpace) {
    testsupport::TempFolder folder("machine-test");
    uint64_t freeBytes = 0, totalBytes = 0;
    // Fills both counts through the reference arguments.
    GetFreeDiskSpace(folder.String(), freeBytes, totalBytes);
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    try {
        GetFreeDiskSpace(folder.String() + "/missing", freeBytes, totalBytes);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        // Message layout: 'GetFreeDiskSpace : ', then the system error text, a space and the path.
        EXPECT_EQ("GetFreeDiskSpace : No such file or directory " + folder.String() + "/missing", e.what());
    }
}

TEST(MachineQueriesTest, HardwareAddressText) {
    using Bytes = std::vector<uint8_t>;
    const struct {
        std::vector<Bytes> addresses;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{Bytes{0, 0, 0, 0, 0, 0}}, ""},
        {{Bytes{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xef}, Bytes(6, 0), Bytes{0xff, 1, 2, 3, 4, 5, 6, 7}},
         "00:1a:2b:3c:4d:ef;ff:01:02:03:04:05"},
        {{Bytes{1, 2}}, "01:02:00:00:00:00"},
    };
    // All-zero addresses are skipped. Each address gives six lowercase two-digit hex bytes joined
    // by ':', with longer ones cut to six bytes and shorter ones padded with 00, and addresses are
    // joined by ';'.
    for (const auto& c : cases) EXPECT_EQ(c.text, FormatHardwareAddresses(c.addresses));

    // The machine's own list is either well-formed or an error.
    try {
        // The result depends on the machine, so only its shape is checked.
        const std::string text = GetMacAddresses();
        EXPECT_EQ(std::string::npos, text.find("00:00:00:00:00:00"));
        EXPECT_TRUE(text.empty() || text.back() != ';');
    } catch (const Exception& e) {
        EXPECT_EQ(101, e.GetCode());
    }
}

// A path belongs to the longest mount point that is a whole-component prefix of it, so /database
// is not under /data. \040 in the table stands for a space.
TEST(MachineQueriesTest, VolumeOfAPathFromTheMountTable) {
    const std::string mounts =
        "overlay / overlay rw 0 0\n"
        "/dev/sda1 /data ext4 rw 0 0\n"
        "/dev/sdb1 /data/sub\\040dir ext4 rw 0 0\n"
        "server:/x /database nfs rw 0 0\n";
    const struct {
        std::string path, mountPoint, source;
    } cases[] = {
        {"/data/a/b", "/data", "/dev/sda1"},
        {"/data", "/data", "/dev/sda1"},
        {"/database/x", "/database", "server:/x"},  // not below /data
        {"/data/sub dir/f", "/data/sub dir", "/dev/sdb1"},
        {"/etc", "/", "overlay"},
    };
    for (const auto& c : cases) {
        std::string mountPoint, source;
        ASSERT_TRUE(FindVolumeInMountTable(c.path, mounts, mountPoint, source)) << c.path;
        EXPECT_EQ(c.mountPoint, mountPoint);
        EXPECT_EQ(c.source, source);
    }
    std::string mountPoint, source;
    // An empty table finds nothing.
    EXPECT_FALSE(FindVolumeInMountTable("/x", "", mountPoint, source));
    EXPECT_EQ("/home", GetProfilesDirectory());
}

TEST(MachineQueriesTest, FixedVolumeIsEmptyForOtherFileSystemsAndLogsOnlyWhatItCannotResolve) {
    testsupport::ScopedRecordingLogger log;
    // A path that resolves but is not on a disk returns empty with no log line; only an
    // unresolvable path logs a warning.
    EXPECT_EQ("", GetFixedVolumeOfPath("/proc/self"));  // not a disk: no log line
    EXPECT_TRUE(log.Records().empty());
    EXPECT_EQ("", GetFixedVolumeOfPath("/no/such/path"));
    EXPECT_EQ(std::vector<std::string>{"Can not get volume name for path /no/such/path"}, log.At(LogLevelWarning));
}

TEST(MachineQueriesTest, CanOpenForReading) {
    testsupport::TempFolder folder("machine-test");
    const std::string file = folder.String() + "/file";
    std::ofstream(file) << "x";
    const std::string fifo = folder.String() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string error;
    EXPECT_TRUE(CanOpenForReading(LongPath(file), error));
    EXPECT_TRUE(CanOpenForReading(LongPath(folder.String()), error));
    EXPECT_TRUE(CanOpenForReading(LongPath(fifo), error));  // does not wait for a writer
    // error stays empty after the successful checks.
    EXPECT_EQ("", error);
    EXPECT_FALSE(CanOpenForReading(LongPath(folder.String() + "/missing"), error));
    // On failure, error holds the system error text.
    EXPECT_EQ("No such file or directory", error);
}

// '*' matches any run of characters, including none, and '?' exactly one; brackets are literal.
// The whole name must match, and an empty mask matches nothing.
TEST(FileFinderTest, WildcardMatching) {
    const struct {
        std::string name, mask;
        bool matches;
    } cases[] = {
        {"a.txt", "*.txt", true}, {"a.txt.bak", "*.txt", false}, {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false}, {"abc", "*", true}, {"", "*", true},
        {"a[1].log", "a[1].*", true}, {"aXbXc", "a*b*c", true}, {"abcd", "a*b*c", false},
        {"x", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.matches, MatchesWildcard(c.name, c.mask)) << c.name << " " << c.mask;
}

TEST(FileFinderTest, FindsMatchingEntriesWithTheirAttributes) {
    testsupport::TempFolder folder("machine-test");
    std::ofstream(folder.String() + "/a.txt") << "12345";
    std::ofstream(folder.String() + "/b.log") << "";
    std::ofstream(folder.String() + "/.hidden") << "";
    std::filesystem::create_directory(folder.String() + "/sub");
    std::filesystem::create_symlink("a.txt", folder.String() + "/link");

    std::map<std::string, FindData> found;
    // '*.*' matches every entry, including names without a dot such as sub and link.
    FileFinder all(folder.String() + "/*.*");
    FindData data;
    while (all.Next(data)) found[data.fileName] = data;
    EXPECT_FALSE(all.Next(data));  // stays at the end
    ASSERT_EQ(7u, found.size());   // ".", "..", and the five entries
    EXPECT_TRUE(FileAttributes(found["sub"].attributes).IsDirectory());
    EXPECT_TRUE(FileAttributes(found["."].attributes).IsDirectory());
    EXPECT_FALSE(FileAttributes(found["."].attributes).IsHidden());
    // A leading dot marks an entry hidden, except for '.'.
    EXPECT_TRUE(FileAttributes(found[".hidden"].attributes).IsHidden());
    // A symbolic link reports as a reparse point.
    EXPECT_TRUE(FileAttributes(found["link"].attributes).IsReparseNotSparse());
    // A plain file's word is 0x80, which the attribute table below shows carries none of the
    // tested flags.
    EXPECT_EQ(0x80u, found["a.txt"].attributes);
    EXPECT_EQ(5u, found["a.txt"].fileSize);

    const std::string path = folder.String();
    // Builds the UTF-16 pattern one byte per character, which works for an ASCII folder path.
    FileFinder text(std::u16string(u"") + std::u16string(path.begin(), path.end()) + u"/*.txt");
    ASSERT_TRUE(text.Next(data));
    EXPECT_EQ("a.txt", data.fileName);
    EXPECT_FALSE(text.Next(data));

    // A search that cannot begin is tried again on the next call.
    const std::string later = folder.String() + "/later";
    FileFinder pending(later + "/*");
    // The folder is missing, so the search cannot begin.
    EXPECT_FALSE(pending.Next(data));
    std::filesystem::create_directory(later);
    // The retry finds the entries of the newly made folder.
    EXPECT_TRUE(pending.Next(data));
}

TEST(FileFinderTest, AttributeTests) {
    const struct {
        uint32_t word;
        bool directory, hidden, system, temporary, any, reparse;
    } cases[] = {
        {0x10, true, false, false, false, false, false},
        {0x2, false, true, false, false, true, false},
        {0x4, false, false, true, false, true, false},
        {0x100, false, false, false, true, true, false},
        {0x400, false, false, false, false, false, true},
        {0x600, false, false, false, false, false, false},  // sparse reparse point
        {0x80, false, false, false, false, false, false},
    };
    // IsHiddenSystemOrTemporary is true only for the 0x2, 0x4 and 0x100 words. 0x600 adds a bit to
    // the reparse bit 0x400, and then IsReparseNotSparse is false.
    for (const auto& c : cases) {
        const FileAttributes attributes(c.word);
        EXPECT_EQ(c.directory, attributes.IsDirectory()) << c.word;
        EXPECT_EQ(c.hidden, attributes.IsHidden()) << c.word;
        EXPECT_EQ(c.system, attributes.IsSystem()) << c.word;
        EXPECT_EQ(c.temporary, attributes.IsTemporary()) << c.word;
        EXPECT_EQ(c.any, attributes.IsHiddenSystemOrTemporary()) << c.word;
        EXPECT_EQ(c.reparse, attributes.IsReparseNotSparse()) << c.word;
    }
}
}  // namespace
