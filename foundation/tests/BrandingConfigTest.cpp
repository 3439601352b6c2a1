#include "foundation/BrandingConfig.h"

#include "foundation/BuiltInKeys.h"
#include "foundation/Process.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace {

// Every test starts with an empty cache and works on files of its own.
class BrandingConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ResetBrandingCacheForTesting(); }
    std::string PathOf(const std::string& name) const { return dir_.PathOf(name); }
    std::string WritePlain(const std::string& name, const std::string& plain) const {
        std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << ScrambleBranding(plain);
        return path;
    }
    static std::string ReadPlain(const std::string& path) { return UnscrambleBranding(ReadFile(path)); }

    // Each run of a test (also under --gtest_repeat) gets a folder of its own.
    testsupport::TempFolder dir_{"branding"};
};

TEST(BrandingScrambleTest, RollingXorFromTheStartByte) {
    unsigned char s = GetBrandingScrambleStart();
    std::string plain = "p1=\n";
    std::string scrambled = ScrambleBranding(plain);
    ASSERT_EQ(plain.size(), scrambled.size());
    // Each written byte is the previous one (first: NOT S) XOR NOT plain.
    unsigned char running = static_cast<unsigned char>(~s);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        running ^= static_cast<unsigned char>(~static_cast<unsigned char>(plain[i]));
        EXPECT_EQ(running, static_cast<unsigned char>(scrambled[i])) << i;
    }
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    EXPECT_EQ(everyByte, UnscrambleBranding(ScrambleBranding(everyByte)));
    EXPECT_EQ("", ScrambleBranding(""));

    // The start byte is a setting: a deployment's value changes every byte.
    testsupport::ScopedEnv start("TAMBERLO_BRANDING_START", "17");
    const std::string other = ScrambleBranding(plain);
    EXPECT_EQ(static_cast<unsigned char>(~17 ^ ~'p'), static_cast<unsigned char>(other[0]));
    EXPECT_NE(scrambled, other);
    EXPECT_EQ(plain, UnscrambleBranding(other));
}

TEST(BrandingParametersTest, TableAndExeSuffix) {
    EXPECT_EQ("p001", BrandingParameterName(1));
    EXPECT_EQ("p005", BrandingParameterName(4));
    EXPECT_EQ("p004", BrandingParameterName(20));
    EXPECT_EQ("p100", BrandingParameterName(21));
    EXPECT_EQ("p801", BrandingParameterName(33));
    EXPECT_EQ("", BrandingParameterName(0));
    EXPECT_EQ("", BrandingParameterName(34));
    std::set<std::string> names;
    for (int id = 1; id <= 33; ++id) names.insert(BrandingParameterName(id));
    EXPECT_EQ(33u, names.size());

    struct Case {
        int id;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {21, "Miravane", "Miravane.exe"}, {21, "Miravane.exe", "Miravane.exe"},
        {21, "Miravane.EXE", "Miravane.EXE.exe"}, {21, "", ".exe"},
        {21, "exe", "exe.exe"}, {23, "a", "a.exe"}, {24, "a", "a.exe"}, {27, "a", "a.exe"},
        {28, "a", "a.exe"}, {29, "a", "a.exe"}, {20, "5314", "5314"}, {22, "a", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, EnsureExeSuffix(c.id, c.value)) << c.id << " " << c.value;
}

TEST_F(BrandingConfigTest, ReadsTheFileFormat) {
    struct Case {
        const char* plain;
        std::vector<std::pair<int, std::string>> values;
    };
    const Case cases[] = {
        // Unknown names and empty lines are skipped.
        {"p999=x\n\np004=5314\n", {{20, "5314"}, {1, "none"}}},
        // CR LF line ends leave the CR in the value.
        {"p001=Vendor\r\np002=Brand\r\n", {{1, "Vendor\r"}, {2, "Brand\r"}}},
        // Only the first "=" separates; the later of two lines wins; the
        // last line needs no line feed.
        {"p001=a=b\np001=c=d\np002=", {{1, "c=d"}, {2, ""}}},
        // Stored values of program ids get ".exe"; defaults do not.
        {"p100=Miravane\n", {{21, "Miravane.exe"}, {23, "none"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string path = WritePlain("case", c.plain);
        ResetBrandingCacheForTesting();  // the same path, rewritten
        BrandingConfig config(BrandingStrictness::kStrict, path);
        for (const auto& value : c.values) EXPECT_EQ(value.second, config.GetValue(value.first, "none"));
    }
}

TEST_F(BrandingConfigTest, StrictReadErrorsAndLenientDefaults) {
    std::ofstream(PathOf("empty")).close();
    fs::create_directory(PathOf("folder"));
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {PathOf("missing"), "BrandingConfig::ReadFile: File open error (" + PathOf("missing") + ")"},
        {PathOf("empty"), "BrandingConfig::ReadFile: File size error (" + PathOf("empty") + ")"},
        {PathOf("folder"), "BrandingConfig::ReadFile: File read error (" + PathOf("folder") + ")"},
        {WritePlain("bad", "p001=kept\nno equals sign\np002=lost\n"),
         "BrandingConfig::ReadFile: Bad file format (" + PathOf("bad") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            BrandingConfig config(BrandingStrictness::kStrict, c.path);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(101, e.GetCode());
            EXPECT_EQ(c.message, e.what());
        }
    }
    // The strict failure forgot the path: a lenient object reads it again
    // and keeps the lines before the bad one.
    BrandingConfig lenient(BrandingStrictness::kLenient, PathOf("bad"));
    EXPECT_EQ("kept", lenient.GetValue(1, "d"));
    EXPECT_EQ("d", lenient.GetValue(2, "d"));
    BrandingConfig missing(BrandingStrictness::kLenient, PathOf("missing"));
    EXPECT_EQ("5314", missing.GetValue(kBrandingServicePort, "5314"));
    EXPECT_EQ("Miravane.exe", missing.GetValue(kBrandingClientMarker, "Miravane.exe"));
}

TEST_F(BrandingConfigTest, AMissingFileIsCreatedByTheObjectThatSetAValue) {
    std::string path = PathOf("Backup.Branding.config");
    {
        BrandingConfig config(BrandingStrictness::kLenient, path);
        config.SetValue(kBrandingServicePort, "6000");
        config.SetValue(4, "pw");
        config.SetValue(kBrandingClientMarker, "Client");  // stored without ".exe"
    }
    // Ascending id order: parameter 4 ("p005") before parameter 20 ("p004").
    EXPECT_EQ("p005=pw\np004=6000\np100=Client\n", ReadPlain(path));
    EXPECT_EQ(ScrambleBranding("p005=pw\np004=6000\np100=Client\n"), ReadFile(path));
}

TEST_F(BrandingConfigTest, ObjectsOfOnePathShareValuesAndOnlyTheSetterSaves) {
    std::string path = WritePlain("shared", "p001=one\n");
    auto first = std::make_unique<BrandingConfig>(BrandingStrictness::kLenient, path);
    // The file is read once per path: a change on disk is not seen again.
    std::string original = ReadFile(path);
    std::ofstream(path, std::ios::binary) << ScrambleBranding("p001=changed\n");
    auto second = std::make_unique<BrandingConfig>(BrandingStrictness::kLenient, path);
    EXPECT_EQ("one", second->GetValue(1, ""));

    first->SetValue(2, "two");
    EXPECT_EQ("two", second->GetValue(2, ""));
    second.reset();  // set nothing: writes nothing
    EXPECT_EQ("p001=changed\n", ReadPlain(path));
    // Saves what it set (also through other objects) over what the file
    // holds now: the other writer's value stays.
    first.reset();
    EXPECT_EQ("p001=changed\np002=two\n", ReadPlain(path));

    // Once the cache is reset, the next object reads the file again.
    std::ofstream(path, std::ios::binary) << ScrambleBranding("p001=third\n");
    EXPECT_EQ("one", BrandingConfig(BrandingStrictness::kLenient, path).GetValue(1, ""));
    ResetBrandingCacheForTesting();
    EXPECT_EQ("third", BrandingConfig(BrandingStrictness::kLenient, path).GetValue(1, ""));
}

TEST_F(BrandingConfigTest, AFileThatWasNotReadWholeIsNeverOverwritten) {
    std::string junk;
    for (int i = 0; i < 200; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
    std::string malformed = ScrambleBranding("p001=a\ngarbage\np020=b\n");
    const std::pair<std::string, std::string> files[] = {{"malformed", malformed}, {"junk", junk}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        std::string path = PathOf(file.first);
        std::ofstream(path, std::ios::binary) << file.second;
        testing::internal::CaptureStderr();
        {
            BrandingConfig config(BrandingStrictness::kLenient, path);
            config.SetValue(kBrandingBlankedForOldClients, "");
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(file.second, ReadFile(path));
        EXPECT_EQ(0u, err.find("Unable to save branding config: BrandingConfig::SaveFile: ")) << err;
        EXPECT_NE(std::string::npos, err.find("(" + path + ")\n")) << err;
    }
}

TEST_F(BrandingConfigTest, AFailedSaveGoesToStandardError) {
    std::string path = PathOf("no-such-folder/Backup.Branding.config");
    testing::internal::CaptureStderr();
    {
        BrandingConfig config(BrandingStrictness::kLenient, path);
        config.SetValue(1, "x");
    }
    EXPECT_EQ("Unable to save branding config: BrandingConfig::SaveFile: File open error (" + path + ")\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(BrandingConfigTest, UnknownIdsRaise105) {
    BrandingConfig config(BrandingStrictness::kLenient, PathOf("ids"));
    struct Case {
        int id;
        bool set;
        const char* message;
    };
    const Case cases[] = {
        {34, false, "BrandingConfig::GetValue: Unknown parameter ID 34"},
        {0, false, "BrandingConfig::GetValue: Unknown parameter ID 0"},
        {0, true, "BrandingConfig::SetValue: Unknown parameter's ID 0"},
        {-1, true, "BrandingConfig::SetValue: Unknown parameter's ID -1"},
    };
    for (const Case& c : cases) {
        try {
            if (c.set) config.SetValue(c.id, "x");
            else config.GetValue(c.id, "x");
            ADD_FAILURE() << c.message;
        } catch (const UnknownParameterException& e) {
            EXPECT_EQ(105, e.GetCode());
            EXPECT_STREQ(c.message, e.what());
        }
    }
    // Nothing was set: the object writes nothing.
}

TEST_F(BrandingConfigTest, AnObjectWhoseSetFailedWritesNothing) {
    {
        BrandingConfig config(BrandingStrictness::kLenient, PathOf("ids"));
        EXPECT_THROW(config.SetValue(34, "x"), UnknownParameterException);
    }
    EXPECT_FALSE(fs::exists(PathOf("ids")));
}

TEST_F(BrandingConfigTest, WideFormsConvertUtf8) {
    std::string path = PathOf("wide");
    {
        BrandingConfig config(BrandingStrictness::kLenient, path);
        config.SetValue(1, std::u16string(u"Gr\u00fc\u00dfe"));
        EXPECT_EQ(u"Gr\u00fc\u00dfe", config.GetWideValue(1, ""));
        EXPECT_EQ(u"Miravane.exe", config.GetWideValue(kBrandingClientMarker, "Miravane.exe"));
    }
    EXPECT_EQ("p001=Gr\xc3\xbc\xc3\x9f" "e\n", ReadPlain(path));
}

TEST_F(BrandingConfigTest, EveryParameterRoundTrips) {
    std::string path = PathOf("all");
    {
        BrandingConfig config(BrandingStrictness::kLenient, path);
        for (int id = 33; id >= 1; --id) config.SetValue(id, "v" + std::to_string(id));
    }
    // A copy under another path is read from disk.
    fs::copy_file(path, PathOf("copy"));
    BrandingConfig copy(BrandingStrictness::kStrict, PathOf("copy"));
    for (int id = 1; id <= 33; ++id) {
        EXPECT_EQ(EnsureExeSuffix(id, "v" + std::to_string(id)), copy.GetValue(id, "")) << id;
    }
}

TEST_F(BrandingConfigTest, ThreadsMayConstructAndReadAtTheSameTime) {
    std::string shared = WritePlain("shared", "p004=5314\n");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t, &shared] {
            for (int i = 0; i < 50; ++i) {
                BrandingConfig a(BrandingStrictness::kLenient, shared);
                EXPECT_EQ("5314", a.GetValue(kBrandingServicePort, ""));
                BrandingConfig b(BrandingStrictness::kLenient, PathOf("t" + std::to_string(t) + "-" + std::to_string(i)));
                EXPECT_EQ("d", b.GetValue(1, "d"));
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

// Two processes save one file again and again, each its own parameters:
// every save reads the file anew under the writers' lock, so neither drops
// the other's values (nor the one that was there before).
TEST_F(BrandingConfigTest, TwoProcessesSavingOneFileKeepEachOthersValues) {
    const std::string path = WritePlain("shared", "p801=kept\n");
    const int rounds = 48;
    const int perProcess = 16;
    ProcessLauncher launcher;
    std::vector<std::shared_ptr<Process>> writers;
    for (int first : {1, 17}) {
        writers.push_back(launcher.StartProcess(ProcessStartInfo(std::vector<std::string>{
            FOUNDATION_TEST_CHILD, "brand", path, std::to_string(first), std::to_string(perProcess),
            std::to_string(rounds)})));
    }
    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->Wait(50000));
        EXPECT_EQ(0, writer->GetExitCode());
    }
    // Each parameter holds the value of the last round that set it.
    std::map<int, std::string> expected{{33, "kept"}};
    for (int first : {1, 17}) {
        for (int round = 0; round < rounds; ++round) {
            expected[first + round % perProcess] = std::to_string(first) + "-" + std::to_string(round);
        }
    }
    std::string plain;
    for (const auto& value : expected) plain += BrandingParameterName(value.first) + "=" + value.second + "\n";
    EXPECT_EQ(plain, ReadPlain(path));
}

// A line break would start a line of its own in the file, which the next
// read takes as another parameter.
TEST_F(BrandingConfigTest, ValuesWithLineBreaksAreRefusedWith105) {
    const std::string path = PathOf("breaks");
    {
        BrandingConfig config(BrandingStrictness::kLenient, path);
        config.SetValue(1, "kept");
        for (const char* value : {"a\np004=1", "a\r", "\r\np100=x"}) {
            testsupport::ExpectInvalidArgument([&] { config.SetValue(kBrandingServicePort, value); },
                                               "BrandingConfig::SetValue: Line break in the value of parameter 20",
                                               value);
        }
        testsupport::ExpectInvalidArgument([&] { config.SetValue(kBrandingServicePort, std::u16string(u"a\nb")); });
        EXPECT_EQ("none", config.GetValue(kBrandingServicePort, "none"));
    }
    EXPECT_EQ("p001=kept\n", ReadPlain(path));
}

}  // namespace
