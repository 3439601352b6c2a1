#include "config/ConfigFile.h"
#include "config/ConfigFileSettings.h"
#include "config/IniDocument.h"
#include "config/SettingDescriptors.h"
#include "config/ValueEncryptor.h"
#include "config/tests/SettingTables.h"

#include "foundation/Process.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::string Encrypt(const std::string& value) {
    ValueEncryptor encryptor;
    return encryptor.Encrypt(value);
}

// The value of a key in the file as stored (not deciphered).
std::string Stored(const std::string& path, const std::string& section, const std::string& key) {
    IniDocument document(path);
    document.Read();
    return document.GetValue(section, key, "<missing>");
}

// Counts the files renamed to `name` inside `folder` from its making on: each
// is one replacement of the file by the atomic writer. The moves away from
// the (uniquely named) temporary files are watched too: the kernel merges an
// event into an identical one still unread just before it, and they keep the
// moves to `name` apart.
class ReplacementCounter {
public:
    ReplacementCounter(const std::string& folder, std::string name)
        : name_(std::move(name)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    }
    ~ReplacementCounter() { ::close(fd_); }
    ReplacementCounter(const ReplacementCounter&) = delete;
    ReplacementCounter& operator=(const ReplacementCounter&) = delete;

    int Count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count_;
    }

private:
    std::string name_;
    int fd_;
    int count_ = 0;
};

class ConfigFileTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder_{"ConfigFileTest"};
    std::string path_ = folder_.PathOf("config.ini");
    testsupport::ScopedRecordingLogger log_;
};

TEST(ConfigFileFlagTest, NormalizeFlag) {
    struct Case {
        const char* text;
        const char* flag;
    };
    const Case cases[] = {
        {"0", "0"},   {"1", "1"},     {"True", "1"},  {"ON", "1"},   {"yes", "1"},  {"fAlSe", "0"},
        {"off", "0"}, {"No", "0"},    {"2", "1"},     {" -3x", "1"}, {"00", "0"},   {"", "0"},
        {"maybe", "0"}, {"99999999999999999999", "1"}, {"+0", "0"},  {"y", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.flag, ConfigFile::NormalizeFlag(c.text)) << c.text;

    EXPECT_TRUE(ConfigFile::IsFlagKey("SeedingMode"));
    EXPECT_FALSE(ConfigFile::IsFlagKey("seedingmode"));
    EXPECT_TRUE(ConfigFile::IsEncryptedKey("PeriodicFinancialTaskPassword"));
    EXPECT_FALSE(ConfigFile::IsEncryptedKey("SeedingPath"));
}

TEST(ConfigFileFlagTest, KeyListsAreCompleteAndDisjoint) {
    const char* const encrypted[] = {
        "Server", "User", "Password", "EncryptionKey", "AlternativeEncryptionKey", "ProxyPassword",
        "GatewayServer", "GatewayPort", "GatewaySessionUuid", "GatewaySessionCreationTime",
        "PeriodicFinancialTaskUser", "PeriodicFinancialTaskPartner", "PeriodicFinancialTaskPassword",
    };
    const char* const flags[] = {
        "ManagementBasedConfiguration", "OfflineMode", "ReadOnlyMode", "UseProxy", "UseProxyAuthorization",
        "AllowExchangeRestart", "InteractiveConfigurationRequired", "RecoveryMode", "AllowVssAutoRecover",
        "VssNoRecoveryRestore", "RestoreCacheEnabled", "RestoreCacheKeepAlways", "BackupCacheEnabled",
        "ExpandSystemState", "ProcessReplicationStores", "UnattendedInstallationMode", "RegistrationRequestSent",
        "BackupCacheSynchronizationRequested", "ShowLatestAvailableFiles", "SeedingMode",
    };
    for (const char* key : encrypted) {
        EXPECT_TRUE(ConfigFile::IsEncryptedKey(key)) << key;
        EXPECT_FALSE(ConfigFile::IsFlagKey(key)) << key;
    }
    for (const char* key : flags) {
        EXPECT_TRUE(ConfigFile::IsFlagKey(key)) << key;
        EXPECT_FALSE(ConfigFile::IsEncryptedKey(key)) << key;
    }
    for (const char* key : {"GatewayAccessToken", "ProxyUsername", "EncryptionKeyHash", "server", "Protocol"}) {
        EXPECT_FALSE(ConfigFile::IsEncryptedKey(key)) << key;
        EXPECT_FALSE(ConfigFile::IsFlagKey(key)) << key;
    }
}

TEST(ConfigFileDefaultPathTest, LiesBesideTheProgram) {
    std::string path = ConfigFile::GetDefaultPath();
    EXPECT_EQ("/config.ini", path.substr(path.size() - 11));
    EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
}

TEST_F(ConfigFileTest, LoadReadsTheListedSectionsDecipheredAndNormalised) {
    WriteFile(path_,
               "[General]\r\n"
               "User=" + Encrypt("Someone") + "\r\n"
               "Password=plain-secret\r\n"
               "SeedingMode=True\r\n"
               "MaxCabinetSize=16\r\n"
               "Shared=from-general\r\n"
               "Odd=~#|%@$$%#+\r\n"
               "[Backup]\r\n"
               "Shared=from-backup\r\n"
               "[ClientOwn]\r\n"
               "Hidden=1\r\n"
               "[VirtualDrive]\r\n"
               "ShowLatestAvailableFiles=yes\r\n");
    const std::string before = ReadFile(path_);

    ConfigFileSettings settings(path_, false);
    SettingsStore store = settings.Load();
    EXPECT_EQ((std::map<std::string, std::string>{{"MaxCabinetSize", "16"},
                                                  {"Password", "plain-secret"},
                                                  {"SeedingMode", "1"},
                                                  {"Shared", "from-backup"},
                                                  {"ShowLatestAvailableFiles", "1"},
                                                  {"User", "Someone"}}),
              store.GetEntries());
    EXPECT_EQ(before, ReadFile(path_));  // a load without rewrite writes nothing

    SettingsStore store2;
    SettingsStore plain;
    ConfigFile::LoadSection("General", store2, path_, &plain);
    EXPECT_EQ((std::map<std::string, std::string>{{"Password", "plain-secret"}}), plain.GetEntries());
}

TEST_F(ConfigFileTest, LoadReadsTheNineSectionsInTheirOrder) {
    const char* const loaded[] = {"General", "Cache", "Restore", "UnattendedInstallation", "Logging",
                                  "Recovery", "Backup", "Exchange", "VirtualDrive"};
    // The file lists them backwards: the load order, not the file order,
    // decides which value of a shared key is kept.
    std::string text = "[general]\r\nShared=lower-case\r\nInLower=1\r\n[Other]\r\nInOther=1\r\n";
    for (int i = 8; i >= 0; --i) {
        text += std::string("[") + loaded[i] + "]\r\nShared=" + loaded[i] + "\r\nIn" + loaded[i] + "=x\r\n";
    }
    WriteFile(path_, text);

    SettingsStore store = ConfigFileSettings(path_, false).Load();
    std::map<std::string, std::string> expected{{"Shared", "VirtualDrive"}};
    for (const char* section : loaded) expected[std::string("In") + section] = "x";
    EXPECT_EQ(expected, store.GetEntries());
}

// The plain values of enciphered keys go back enciphered, in one replacement
// that leaves the bytes of writing them one at a time (section by section in
// load order, each section's keys in name order).
TEST_F(ConfigFileTest, LoadWithRewriteEnciphersPlainValuesInOneReplacement) {
    const std::string start = "[Backup]\r\nProxyPassword=proxy-secret\r\n"
                              "[General]\r\nUser=someone\r\nPassword=plain-secret\r\nOther=x\r\n"
                              "Server=" + Encrypt("server") + "\r\n";
    const std::string oneAtATime = folder_.PathOf("one-at-a-time.ini");
    WriteFile(path_, start);
    WriteFile(oneAtATime, start);
    ASSERT_TRUE(ConfigFile::WriteValue("General", "Password", "plain-secret", oneAtATime));
    ASSERT_TRUE(ConfigFile::WriteValue("General", "User", "someone", oneAtATime));
    ASSERT_TRUE(ConfigFile::WriteValue("Backup", "ProxyPassword", "proxy-secret", oneAtATime));

    ReplacementCounter replacements(folder_.String(), "config.ini");
    SettingsStore store = ConfigFileSettings(path_, true).Load();

    EXPECT_EQ("plain-secret", store.Get("Password").AsString());
    EXPECT_EQ(ReadFile(oneAtATime), ReadFile(path_));
    EXPECT_EQ(1, replacements.Count());
    EXPECT_EQ("plain-secret", ConfigFile::DecryptValue(Stored(path_, "General", "Password")));
    EXPECT_NE("plain-secret", Stored(path_, "General", "Password"));
}

// The rewrite is made from the file as it stands under its lock: a plain
// value that another program replaces before the replacement is enciphered
// as that program stored it, not as the load first read it, and a file that
// it removes is not made again.
TEST_F(ConfigFileTest, LoadWithRewriteWritesFromTheFileAsItThenStands) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> meanwhile;
        bool exists;
        std::string password;  // in the file afterwards, and in the store
    };
    const Case cases[] = {
        {"another password stored",
         [](const std::string& path) {
             WriteFile(path, "[General]\r\nUser=someone\r\nPassword=new-secret\r\nOther=y\r\n");
         },
         true, "new-secret"},
        {"the file removed", [](const std::string& path) { fs::remove(path); }, false, "plain-secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path_, "[General]\r\nUser=someone\r\nPassword=plain-secret\r\nOther=x\r\n");
        ConfigFileSettings settings(path_, true);
        int tries = 0;
        settings.SetBeforeReplaceForTesting([&] {
            if (++tries == 1) c.meanwhile(path_);
        });

        const SettingsStore store = settings.Load();
        EXPECT_EQ(c.password, store.Get("Password").AsString());
        ASSERT_EQ(c.exists, fs::exists(path_));
        if (!c.exists) continue;
        EXPECT_EQ(c.password, ConfigFile::DecryptValue(Stored(path_, "General", "Password")));
        EXPECT_EQ("someone", ConfigFile::DecryptValue(Stored(path_, "General", "User")));
        EXPECT_EQ("y", Stored(path_, "General", "Other"));
    }
}

TEST_F(ConfigFileTest, SaveWritesPresentPlacedSettingsInDescriptorOrder) {
    WriteFile(path_,
               ";client header\r\n"
               "[General]\r\n"
               "SeedingMode=0\r\n"
               "Unrelated=keep\r\n"
               "[ClientOwn]\r\n"
               "# own comment\r\n"
               "Hidden=1\r\n");
    SettingsStore store;
    store.GetForWrite("SeedingPath").SetString("/disk/seed");
    store.GetForWrite("SeedingMode").SetString("true");
    store.GetForWrite("Protocol").SetString("FS");
    store.GetForWrite("User").SetString("someone");
    store.GetForWrite("ProxyType").SetString("");                  // written empty
    store.GetForWrite("SynchronizationThreadCount").SetString("4"); // a place, but no descriptor
    store.GetForWrite("PasswordPolicy").SetString("a-z:1");         // a descriptor, but no place
    store.GetForWrite("ShowLatestAvailableFiles").SetString("1");

    ConfigFileSettings(path_, false).Save(store);

    const std::string userCipher = Stored(path_, "General", "User");
    EXPECT_EQ("someone", ConfigFile::DecryptValue(userCipher));
    EXPECT_EQ(";client header\r\n\r\n"
              "[General]\r\n"
              "SeedingMode=1\r\n"
              "Unrelated=keep\r\n"
              "User=" + userCipher + "\r\n"
              "Protocol=FS\r\n"
              "ProxyType=\r\n"
              "SeedingPath=/disk/seed\r\n"
              "\r\n"
              "[ClientOwn]\r\n"
              "; own comment\r\n"
              "Hidden=1\r\n"
              "\r\n"
              "[VirtualDrive]\r\n"
              "ShowLatestAvailableFiles=1\r\n"
              "\r\n",
              ReadFile(path_));
}

// A save replaces the file once and leaves exactly the bytes that writing its
// values one at a time in descriptor order leaves. The values span two
// sections and hold a value enciphered anew, a stored cipher text that stays,
// flags to normalise, and blanks around a value that is not the last written
// (reading the file back between single writes trims them).
TEST_F(ConfigFileTest, SaveIsOneReplacementWithTheBytesOfWritingEachValueInTurn) {
    const std::string kept = Encrypt("stored-secret");
    struct Start {
        const char* name;
        bool exists;
        std::string bytes;
    };
    const Start starts[] = {
        {"OtherSectionsCommentsAndKeys", true,
         ";client header\r\n[General]\r\nSeedingMode=0\r\nPassword=" + kept +
             "\r\n# own comment\r\n Unrelated = keep \r\n[ClientOwn]\r\nHidden=1\r\n[General]\r\nLate=merged\r\n"},
        {"NoFile", false, ""},
        {"CommentsOnly", true, "; nothing yet\r\n"},
    };
    // In descriptor order; each setting is named as its key.
    struct Value {
        const char* section;
        const char* key;
        const char* value;
    };
    const Value values[] = {
        {"General", "User", "someone"},
        {"General", "Password", "stored-secret"},
        {"General", "Protocol", "FS"},
        {"General", "ProxyPort", "8080"},
        {"General", "SeedingPath", "  /disk/seed \t"},
        {"General", "SeedingMode", "yes"},
        {"VirtualDrive", "ShowLatestAvailableFiles", "true"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        const fs::path oneAtATime = folder_.Path() / start.name / "one-at-a-time";
        const fs::path saved = folder_.Path() / start.name / "saved";
        fs::create_directories(oneAtATime);
        fs::create_directories(saved);
        if (start.exists) {
            WriteFile(oneAtATime / "config.ini", start.bytes);
            WriteFile(saved / "config.ini", start.bytes);
        }
        SettingsStore store;
        for (const Value& v : values) {
            ASSERT_TRUE(ConfigFile::WriteValue(v.section, v.key, v.value, (oneAtATime / "config.ini").string()));
            store.GetForWrite(v.key).SetString(v.value);
        }

        ReplacementCounter replacements(saved.string(), "config.ini");
        ConfigFileSettings((saved / "config.ini").string(), false).Save(store);

        EXPECT_EQ(ReadFile(oneAtATime / "config.ini"), ReadFile(saved / "config.ini"));
        EXPECT_EQ(1, replacements.Count());
    }
}

// A save that cannot land whole leaves the file byte for byte as it was and
// logs the failed write. (Written key by key, SeedingPath failed here and
// SeedingMode=1 still landed beside the old path.)
TEST_F(ConfigFileTest, ASaveThatFailsPartWayLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::string seedingPath;
        rlim_t fileSizeLimit;
    };
    const Case cases[] = {
        {"DiskFull", std::string(4096, 'p'), 128},  // a file-size limit fails the write as a full disk does
        {"LineFeedInValue", "/a\nb", RLIM_INFINITY},
    };
    const std::string original = "[General]\r\nSeedingMode=0\r\nSeedingPath=/old\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path_, original);
        SettingsStore store;
        store.GetForWrite("SeedingPath").SetString(c.seedingPath);
        store.GetForWrite("SeedingMode").SetString("1");
        auto save = [&] {
            ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = c.fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            testsupport::ScopedRecordingLogger log;
            ConfigFileSettings(path_, false).Save(store);
            const std::vector<std::string> expected{"[ConfigFile] Failed to write config file."};
            std::_Exit(log.At(LogLevelWarning) == expected ? 0 : 1);
        };
        EXPECT_EXIT(save(), testing::ExitedWithCode(0), "");
        EXPECT_EQ(original, ReadFile(path_));
        EXPECT_EQ(1, std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()));
    }
}

TEST_F(ConfigFileTest, SaveWritesEveryPlacedGroupOneSettingAndNothingElse) {
    // Every descriptor and every place named in the store.
    SettingsStore store;
    for (const SettingDescriptor& row : SettingDescriptors()) store.GetForWrite(row.name).SetString("7");
    for (const ConfigFilePlace& row : ConfigFilePlaces()) store.GetForWrite(row.setting).SetString("7");
    store.GetForWrite("Unknown").SetString("7");

    ConfigFileSettings(path_, false).Save(store);

    IniDocument document(path_);
    ASSERT_TRUE(document.Read());
    ASSERT_EQ(2, document.SectionCount());
    std::vector<std::string> general;
    for (int i = 0; i < document.KeyCount("General"); ++i) general.push_back(document.KeyName("General", i));
    // The group 1 descriptors that have a "General" place, in descriptor order.
    std::vector<std::string> expected;
    for (const settingtables::Descriptor& row : settingtables::ExpectedDescriptors()) {
        if (row.group != 1) continue;
        for (const settingtables::Place& place : settingtables::ExpectedPlaces()) {
            if (place.setting == std::string(row.name) && place.section == std::string("General")) {
                expected.push_back(row.name);
            }
        }
    }
    EXPECT_EQ(26u, expected.size());
    EXPECT_EQ(expected, general);
    EXPECT_EQ(1, document.KeyCount("VirtualDrive"));
    EXPECT_EQ("1", document.GetValue("VirtualDrive", "ShowLatestAvailableFiles", ""));  // a flag: 7 is 1
    EXPECT_EQ("7", document.GetValue("General", "ProxyPort", ""));
    EXPECT_EQ("7", ConfigFile::DecryptValue(document.GetValue("General", "Server", "")));
}

TEST_F(ConfigFileTest, SaveKeepsACipherTextThatDeciphersToTheValue) {
    const std::string cipher = Encrypt("secret");
    WriteFile(path_, "[General]\r\nPassword=" + cipher + "\r\nServer=plain.example\r\n");

    ConfigFileSettings settings(path_, false);
    SettingsStore store = settings.Load();
    settings.Save(store);

    EXPECT_EQ(cipher, Stored(path_, "General", "Password"));
    // The plain one is now stored enciphered.
    const std::string server = Stored(path_, "General", "Server");
    EXPECT_NE("plain.example", server);
    EXPECT_EQ("plain.example", ConfigFile::DecryptValue(server));

    // Saving again changes nothing.
    const std::string once = ReadFile(path_);
    settings.Save(settings.Load());
    EXPECT_EQ(once, ReadFile(path_));
}

TEST_F(ConfigFileTest, ForeignCipherTextIsNotEncipheredTwice) {
    // Hexadecimal whole blocks that do not decipher with our key.
    const std::string foreign(64, 'A');
    WriteFile(path_, "[General]\r\nPassword=" + foreign + "\r\n");

    ConfigFileSettings settings(path_, true);  // the rewrite must not touch it either
    SettingsStore store = settings.Load();
    EXPECT_EQ(foreign, store.Get("Password").AsString());
    settings.Save(store);
    EXPECT_EQ(foreign, Stored(path_, "General", "Password"));

    std::vector<std::string> warnings = log_.At(LogLevelWarning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(std::string::npos, warnings.front().find("Password"));
    EXPECT_FALSE(log_.AnyContains(foreign));

    // A value the caller changed is written, enciphered.
    store.GetForWrite("Password").SetString("new");
    settings.Save(store);
    EXPECT_EQ("new", ConfigFile::DecryptValue(Stored(path_, "General", "Password")));
}

// An update writes back what the file holds when it is read under the lock,
// in the form a save gives it, and the edited values. When another program
// changes the file before the replacement, the update starts again from
// what the file then holds: that program's value stays.
TEST_F(ConfigFileTest, UpdateEditsWhatTheFileHoldsWhenItIsReplaced) {
    WriteFile(path_,
              "[General]\r\nUser=Alice\r\nInstallationId=ab-12\r\nSeedingMode=0\r\n"
              "[ClientOwn]\r\nHidden=1\r\n");
    ConfigFileSettings settings(path_, false);
    int tries = 0;
    settings.SetBeforeReplaceForTesting([&] {
        if (++tries == 1) {
            WriteFile(path_,
                      "[General]\r\nUser=Alice\r\nInstallationId=cd-34\r\nSeedingMode=0\r\n"
                      "[ClientOwn]\r\nHidden=1\r\n");
        }
    });
    int edits = 0;
    ReplacementCounter replacements(folder_.String(), "config.ini");

    ASSERT_TRUE(settings.Update([&](SettingsStore& store) {
        ++edits;
        store.GetForWrite("SeedingMode").SetInt(1);
    }));

    EXPECT_EQ(2, tries);
    EXPECT_EQ(2, edits);
    EXPECT_EQ(1, replacements.Count());
    const std::string userCipher = Stored(path_, "General", "User");
    EXPECT_EQ("Alice", ConfigFile::DecryptValue(userCipher));
    EXPECT_EQ("[General]\r\nUser=" + userCipher + "\r\nInstallationId=cd-34\r\nSeedingMode=1\r\n\r\n"
              "[ClientOwn]\r\nHidden=1\r\n\r\n",
              ReadFile(path_));
}

TEST_F(ConfigFileTest, MissingFileLoadsEmptyAndSaveCreatesAPrivateFile) {
    ConfigFileSettings settings(path_, false);
    EXPECT_TRUE(settings.Load().GetEntries().empty());
    // An update changes a file; it never makes one.
    EXPECT_FALSE(settings.Update([](SettingsStore& store) { store.GetForWrite("SeedingMode").SetInt(1); }));
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ((std::vector<std::string>{"[ConfigFile] Failed to read config file.",
                                        "[ConfigFile] The config file is missing; it is not created."}),
              log_.At(LogLevelWarning));

    SettingsStore store;
    store.GetForWrite("Password").SetString("pw");
    settings.Save(store);
    EXPECT_EQ("pw", ConfigFile::DecryptValue(Stored(path_, "General", "Password")));
    struct stat info {};
    ASSERT_EQ(0, ::stat(path_.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}

TEST_F(ConfigFileTest, NoDecipheredSecretIsLogged) {
    WriteFile(path_, "[General]\r\nPassword=" + Encrypt("TopSecret42") + "\r\n");
    ConfigFileSettings settings(path_, true);
    SettingsStore store = settings.Load();
    settings.Save(store);
    store.GetForWrite("Password").SetString("OtherSecret17");
    settings.Save(store);
    EXPECT_FALSE(log_.AnyContains("TopSecret42"));
    EXPECT_FALSE(log_.AnyContains("OtherSecret17"));
    EXPECT_FALSE(log_.At(LogLevelDebug).empty());  // the path lines were written
}

// Files that are not read whole are never written back.
struct DamagedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class ConfigFileDamagedTest : public ConfigFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(ConfigFileDamagedTest, LoadsNothingAndStaysByteIdentical) {
    WriteFile(path_, GetParam().bytes);
    ConfigFileSettings settings(path_, true);

    ::testing::internal::CaptureStdout();
    SettingsStore store = settings.Load();
    SettingsStore changed;
    changed.GetForWrite("SeedingMode").SetString("1");
    changed.GetForWrite("Password").SetString("pw");
    settings.Save(changed);
    EXPECT_FALSE(ConfigFile::WriteValue("General", "SeedingPath", "/x", path_));
    EXPECT_FALSE(settings.Update([](SettingsStore& store) { store.GetForWrite("SeedingMode").SetInt(1); }));
    ::testing::internal::GetCapturedStdout();

    EXPECT_TRUE(store.GetEntries().empty());
    EXPECT_EQ(GetParam().bytes, ReadFile(path_));
    std::vector<std::string> warnings = log_.At(LogLevelWarning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ("[ConfigFile] Failed to read config file.", warnings.front());
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, ConfigFileDamagedTest,
    ::testing::Values(DamagedCase{"ByteOrderMark", "\xEF\xBB\xBF[General]\r\nUser=a\r\n"},
                      DamagedCase{"BinaryJunk", std::string("\x00\x01\xFE\xFF[x]=\x80\r\n", 12)},
                      DamagedCase{"BadByteAfterGoodLines",
                                  "[General]\r\nUser=a\r\n\x1B[junk\r\n[ClientOwn]\r\nk=v\r\n"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigFileTest, LongLinesAndRepeatedSectionsAreReadWhole) {
    const std::string longValue(1 << 20, 'x');
    WriteFile(path_,
               "[General]\r\nLong=" + longValue + "\r\n[Backup]\r\nk=1\r\n[General]\r\nSeedingMode=0\r\n");
    ConfigFileSettings settings(path_, false);
    SettingsStore store = settings.Load();
    EXPECT_EQ(longValue, store.Get("Long").AsString());
    EXPECT_EQ("0", store.Get("SeedingMode").AsString());

    store.GetForWrite("SeedingMode").SetString("1");
    settings.Save(store);
    // The repeated section is merged into the first.
    EXPECT_EQ("[General]\r\nLong=" + longValue + "\r\nSeedingMode=1\r\n\r\n[Backup]\r\nk=1\r\n\r\n",
              ReadFile(path_));
}

TEST_F(ConfigFileTest, WriteFailuresAreWarningsOnly) {
    // A folder in place of the file: neither readable nor writable.
    fs::create_directories(path_);
    SettingsStore store;
    store.GetForWrite("SeedingMode").SetString("1");
    ConfigFileSettings(path_, false).Save(store);
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_FALSE(log_.At(LogLevelWarning).empty());

    // A folder that does not exist: the read goes on (a missing file), the
    // write fails.
    testsupport::ScopedRecordingLogger log;
    const std::string nowhere = (folder_.Path() / "none" / "config.ini").string();
    EXPECT_FALSE(ConfigFile::WriteValue("General", "SeedingMode", "1", nowhere));
    EXPECT_EQ((std::vector<std::string>{"[ConfigFile] Failed to read config file.",
                                        "[ConfigFile] Failed to write config file."}),
              log.At(LogLevelWarning));
}

// A write that stops half-way (here at a file-size limit, as on a full disk)
// reports failure and leaves the old file whole.
TEST_F(ConfigFileTest, AWriteThatStopsHalfWayLeavesTheOldFileWhole) {
    const std::string original = "[General]\r\nSeedingMode=0\r\n";
    WriteFile(path_, original);
    const std::string path = path_;
    auto writeUnderLimit = [&path] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 64;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool written = ConfigFile::WriteValue("General", "SeedingPath", std::string(4096, 'p'), path);
        std::_Exit(written ? 1 : 0);
    };
    EXPECT_EXIT(writeUnderLimit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(original, ReadFile(path_));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()));
}

TEST_F(ConfigFileTest, ValueWithLineFeedCannotInjectKeys) {
    WriteFile(path_, "[General]\r\nServer=" + Encrypt("s") + "\r\n");
    const std::string before = ReadFile(path_);
    EXPECT_FALSE(ConfigFile::WriteValue("General", "SeedingPath", "/a\r\n[General]\r\nOfflineMode=1", path_));
    EXPECT_EQ(before, ReadFile(path_));
}

// Two processes each write a hundred keys into one config.ini at the same
// time: every key of both is there, and what the file held before.
TEST_F(ConfigFileTest, TwoProcessesWritingAtOnceLoseNoKey) {
    WriteFile(path_, "[General]\r\nSeedingMode=1\r\n\r\n[ClientOwn]\r\nk=v\r\n");
    const int count = 100;
    ProcessLauncher launcher;
    std::vector<std::shared_ptr<Process>> writers;
    for (const char* prefix : {"A", "B"}) {
        writers.push_back(launcher.StartProcess(
            ProcessStartInfo(std::vector<std::string>{CONFIG_TEST_WRITER, path_, prefix, std::to_string(count)})));
    }
    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->Wait(50000));
        EXPECT_EQ(0, writer->GetExitCode());  // every write reported success
    }
    IniDocument document(path_);
    ASSERT_TRUE(document.Read());
    EXPECT_EQ(1 + 2 * count, document.KeyCount("General"));
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < count; ++i) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_EQ(std::to_string(i), document.GetValue("General", key, "<missing>")) << key;
        }
    }
    EXPECT_EQ("v", document.GetValue("ClientOwn", "k", "<missing>"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()));
}

// The client's service owns its config.ini: a save as root leaves it the
// service's, with its mode.
TEST_F(ConfigFileTest, AConfigIniOfAnotherUserKeepsOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    WriteFile(path_, "[General]\r\nSeedingMode=0\r\n");
    ASSERT_EQ(0, ::chown(path_.c_str(), 65534, 65534));
    ASSERT_EQ(0, ::chmod(path_.c_str(), 0640));
    SettingsStore store;
    store.GetForWrite("SeedingMode").SetString("1");
    ConfigFileSettings(path_, false).Save(store);

    EXPECT_EQ("[General]\r\nSeedingMode=1\r\n\r\n", ReadFile(path_));
    struct stat info {};
    ASSERT_EQ(0, ::stat(path_.c_str(), &info));
    EXPECT_EQ(65534u, info.st_uid);
    EXPECT_EQ(65534u, info.st_gid);
    EXPECT_EQ(0640u, info.st_mode & 07777);
}

// A config.ini that is a link stays one; the file it leads to gets the value.
TEST_F(ConfigFileTest, AConfigIniThatIsALinkKeepsTheLink) {
    fs::create_directories(folder_.Path() / "client");
    const fs::path real = folder_.Path() / "client" / "config.ini";
    WriteFile(real, "[General]\r\nSeedingMode=0\r\n");
    fs::create_symlink("client/config.ini", path_);

    SettingsStore store;
    store.GetForWrite("SeedingMode").SetString("1");
    ConfigFileSettings(path_, false).Save(store);

    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ("client/config.ini", fs::read_symlink(path_).string());
    EXPECT_EQ("[General]\r\nSeedingMode=1\r\n\r\n", ReadFile(real));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()));
}

}  // namespace
