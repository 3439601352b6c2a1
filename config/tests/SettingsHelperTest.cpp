/*
 * Tests SettingsHelper, which reads typed values out of a SettingsStore and combines them with
 * parameters from a branding file. The fixture gives each test a temporary folder, points
 * PROGRAMDATA into it, writes a branding file through UseBranding and wraps a fresh store in the
 * helper. A test sets raw setting text with Set and reads it back through helper members. Simple
 * one-setting readers are described once in kMembers and checked twice: for their absent default
 * and for reading their own setting. The other tests trace parsing, fallbacks, path building,
 * branding lookups and caching case by case.
 */
#include "config/SettingsHelper.h"

#include "config/PasswordRules.h"
#include "config/ValueEncryptor.h"
#include "foundation/BrandingConfig.h"
#include "foundation/Exception.h"

#include "testsupport/ExpectThrows.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/ScopedBranding.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ThrownCode;

namespace {

// Encrypts with a fresh ValueEncryptor, so branding values can be written in the form the helper
// deciphers. The tests rely on decryption giving back the original text.
std::string Encrypt(const std::string& value) {
    ValueEncryptor encryptor;
    return encryptor.Encrypt(value);
}

// Computes the expected derived password independently of SettingsHelper, so the storage-name test
// can rebuild the name from its parts. This relies on DerivePassword giving the same output for
// the same text and policy.
std::string Derive(const std::string& text, const std::string& policy) {
    ValueEncryptor encryptor;
    return encryptor.DerivePassword(text, policy);
}

// Members are built in declaration order, and the fixture depends on it. folder_ must exist before
// the paths and environment built from it, and store_ must exist before helper_ is built over it.
class SettingsHelperTest : public ::testing::Test {
protected:
    // Every test starts with a branding file holding only the filler parameter, so no branding
    // value leaks between tests.
    void SetUp() override { UseBranding({}); }

    // Writes the default branding file anew with just these parameters.
    void UseBranding(std::map<int, std::string> values) {
        // emplace leaves a caller's own parameter 3 in place; the filler only ensures the file is
        // never empty.
        values.emplace(3, "unused");  // an empty file does not read
        std::string plain;
        // Each parameter becomes a name=value line, in ascending parameter number because the map
        // is ordered. For example, {6, six} gives one line with parameter 6's name, an equals sign
        // and six.
        for (const auto& value : values) plain += BrandingParameterName(value.first) + "=" + value.second + "\n";
        // The plain text goes through ScrambleBranding before it is written, and Use then points
        // branding at the new file.
        testsupport::WriteFile(brandingPath_, ScrambleBranding(plain));
        branding_.Use(brandingPath_);
    }
    // Points branding at a path that is never written, for the cases where the file must be
    // missing.
    void UseMissingBranding() { branding_.Use(folder_.PathOf("missing.config")); }

    // Writes straight into the store with no loading step, so values reach the helper exactly as
    // given; yes, for example, stays yes.
    void Set(const std::string& name, const std::string& value) { store_.GetForWrite(name).SetString(value); }

    testsupport::TempFolder folder_{"SettingsHelperTest"};
    // Redirects PROGRAMDATA into the temporary folder. The default local storage path is built
    // beneath it, as the storage test shows with data/storage.
    testsupport::ScopedEnv programData_{"PROGRAMDATA", folder_.PathOf("data")};
    const std::string brandingPath_ = folder_.PathOf("Backup.Branding.config");
    testsupport::ScopedBrandingFile branding_{brandingPath_};
    SettingsStore store_;
    // Built over store_. The tests show that later Set and Erase calls are seen by the next helper
    // call.
    SettingsHelper helper_{store_};
};

// The members that read one setting with a fixed default, each row naming
// the member, its setting and what it gives when the setting is absent,
// written once. Results are compared as text: a bool as "1" or "0".
enum class Kind {
    Presence,  // true when the setting is there, also when empty
    Flag,      // true exactly when the setting reads as 1
    Number,    // the setting as a number
    Text,      // the setting's text
    Required,  // the setting's text; Exception 106 naming it when absent
};

// Renders every result as text so one table can hold members of different return types. A bool
// becomes 1 or 0, and numbers go through std::to_string.
std::string Result(bool value) { return value ? "1" : "0"; }
std::string Result(std::int32_t value) { return std::to_string(value); }
std::string Result(std::int64_t value) { return std::to_string(value); }
std::string Result(const std::string& value) { return value; }

// One table row: the member's name for trace output, the setting it reads, how it reads it, its
// result when the setting is absent, and a function that calls the member and renders the result.
struct Member {
    const char* name;
    const char* setting;
    Kind kind;
    const char* absent;  // the result without the setting
    std::string (*read)(const SettingsHelper&);
};

// Some settings appear twice, such as Server for HasServer and GetServer, and likewise User,
// Password and the encryption keys, so a test must clear each setting after using it. Defaults are
// not uniform: IsRemoteConnectionEnabled defaults to 1, GetProtocol to FTPS:443 and
// GetSynchronizationThreadCount to 2.
const Member kMembers[] = {
        {"GetSslVersion", "SslVersion", Kind::Text, "Auto", [](const SettingsHelper& h) { return Result(h.GetSslVersion()); }},
        {"HasServer", "Server", Kind::Presence, "0", [](const SettingsHelper& h) { return Result(h.HasServer()); }},
        {"HasUser", "User", Kind::Presence, "0", [](const SettingsHelper& h) { return Result(h.HasUser()); }},
        {"HasPassword", "Password", Kind::Presence, "0", [](const SettingsHelper& h) { return Result(h.HasPassword()); }},
        {"HasEncryptionKey", "EncryptionKey", Kind::Presence, "0", [](const SettingsHelper& h) { return Result(h.HasEncryptionKey()); }},
        {"HasAlternativeEncryptionKey", "AlternativeEncryptionKey", Kind::Presence, "0", [](const SettingsHelper& h) { return Result(h.HasAlternativeEncryptionKey()); }},
        {"HasEncryptionKeyHash", "EncryptionKeyHash", Kind::Presence, "0", [](const SettingsHelper& h) { return Result(h.HasEncryptionKeyHash()); }},
        {"IsUnattendedInstallationMode", "UnattendedInstallationMode", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsUnattendedInstallationMode()); }},
        {"IsRecoveryMode", "RecoveryMode", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsRecoveryMode()); }},
        {"IsBandwithThrottlingLimited", "BandwithThrottlingLimited", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsBandwithThrottlingLimited()); }},
        {"IsRemoteConnectionEnabled", "EnableRemoteConnection", Kind::Flag, "1", [](const SettingsHelper& h) { return Result(h.IsRemoteConnectionEnabled()); }},
        {"IsProxyUsed", "UseProxy", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsProxyUsed()); }},
        {"IsTechnicalError505Ignored", "IgnoreTechnicalError505", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsTechnicalError505Ignored()); }},
        {"GetServer", "Server", Kind::Required, "", [](const SettingsHelper& h) { return Result(h.GetServer()); }},
        {"GetPasswordPolicy", "PasswordPolicy", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetPasswordPolicy()); }},
        {"GetPassword", "Password", Kind::Required, "", [](const SettingsHelper& h) { return Result(h.GetPassword()); }},
        {"GetGroupName", "GroupName", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetGroupName()); }},
        {"GetProductName", "ProductName", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetProductName()); }},
        {"GetGuiPassword", "GuiPassword", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetGuiPassword()); }},
        {"GetBackupCacheLocation", "BackupCacheLocation", Kind::Required, "", [](const SettingsHelper& h) { return Result(h.GetBackupCacheLocation()); }},
        {"GetVDDKPath", "VDDKPath", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetVDDKPath()); }},
        {"GetEncryptionKey", "EncryptionKey", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetEncryptionKey()); }},
        {"GetAlternativeEncryptionKey", "AlternativeEncryptionKey", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetAlternativeEncryptionKey()); }},
        {"GetEncryptionKeyHash", "EncryptionKeyHash", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetEncryptionKeyHash()); }},
        {"GetBandwithThrottlingValue", "BandwithThrottlingValue", Kind::Number, "-1", [](const SettingsHelper& h) { return Result(h.GetBandwithThrottlingValue()); }},
        {"GetCleaningActivationDelayInMinutes", "CleaningActivationDelayInMinutes", Kind::Number, "30", [](const SettingsHelper& h) { return Result(h.GetCleaningActivationDelayInMinutes()); }},
        {"IsOfflineMode", "OfflineMode", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsOfflineMode()); }},
        {"IsSeedingMode", "SeedingMode", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsSeedingMode()); }},
        {"IsVssAutoRecoverAllowed", "AllowVssAutoRecover", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsVssAutoRecoverAllowed()); }},
        {"IsVssNoRecoveryRestore", "VssNoRecoveryRestore", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsVssNoRecoveryRestore()); }},
        {"GetStorageEndpointsUpdatePeriodicityInSeconds", "StorageEndpointsUpdatePeriodicityInSeconds", Kind::Number, "1800", [](const SettingsHelper& h) { return Result(h.GetStorageEndpointsUpdatePeriodicityInSeconds()); }},
        {"GetManagementNodesResolvingPeriodicityInSeconds", "ManagementNodesResolvingPeriodicityInSeconds", Kind::Number, "14400", [](const SettingsHelper& h) { return Result(h.GetManagementNodesResolvingPeriodicityInSeconds()); }},
        {"GetSessionsUpdatePeriodicityForReadOnlyModeInSeconds", "SessionsUpdatePeriodicityForReadOnlyModeInSeconds", Kind::Number, "86400", [](const SettingsHelper& h) { return Result(h.GetSessionsUpdatePeriodicityForReadOnlyModeInSeconds()); }},
        {"IsBackupCacheEnabled", "BackupCacheEnabled", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsBackupCacheEnabled()); }},
        {"GetBackupCacheProtocol", "BackupCacheProtocol", Kind::Text, "FS", [](const SettingsHelper& h) { return Result(h.GetBackupCacheProtocol()); }},
        {"IsReadOnlyMode", "ReadOnlyMode", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsReadOnlyMode()); }},
        {"IsInReserveMode", "IsInReserveMode", Kind::Flag, "0", [](const SettingsHelper& h) { return Result(h.IsInReserveMode()); }},
        {"GetReserveModeMessage", "ReserveModeMessage", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetReserveModeMessage()); }},
        {"GetGatewayServer", "GatewayServer", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetGatewayServer()); }},
        {"GetGatewayPort", "GatewayPort", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetGatewayPort()); }},
        {"GetGatewaySessionCreationTime", "GatewaySessionCreationTime", Kind::Number, "0", [](const SettingsHelper& h) { return Result(h.GetGatewaySessionCreationTime()); }},
        {"GetGatewaySessionUuid", "GatewaySessionUuid", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetGatewaySessionUuid()); }},
        {"GetGatewayAccessToken", "GatewayAccessToken", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetGatewayAccessToken()); }},
        {"GetLanguage", "Language", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetLanguage()); }},
        {"GetMailAddress", "MailAddress", Kind::Text, "", [](const SettingsHelper& h) { return Result(h.GetMailAddress()); }},
        {"GetBackupCacheSyncPeriod", "BackupCacheSyncPeriod", Kind::Number, "300", [](const SettingsHelper& h) { return Result(h.GetBackupCacheSyncPeriod()); }},
        {"GetSynchronizationThreadCount", "SynchronizationThreadCount", Kind::Number, "2", [](const SettingsHelper& h) { return Result(h.GetSynchronizationThreadCount()); }},
        {"GetProtocol", "Protocol", Kind::Text, "FTPS:443", [](const SettingsHelper& h) { return Result(h.GetProtocol()); }},
        {"GetUser", "User", Kind::Required, "", [](const SettingsHelper& h) { return Result(h.GetUser()); }},
};

TEST_F(SettingsHelperTest, EveryMemberGivesItsDefaultWhenItsSettingIsAbsent) {
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.name);
        // Required members have no default. They must throw code 106, with the setting's name in
        // double quotes somewhere in the message.
        if (member.kind == Kind::Required) {
            std::string message;
            EXPECT_EQ(106, ThrownCode([&] { member.read(helper_); }, &message));
            EXPECT_NE(std::string::npos, message.find(std::string("\"") + member.setting + "\"")) << message;
        } else {
            EXPECT_EQ(member.absent, member.read(helper_));
        }
    }
    // Two members fall outside the table: GetCommunicationPort takes its default from the caller,
    // and GetEncryptionMethod gives 1 when EncryptionMethod is unset.
    EXPECT_EQ("5314", helper_.GetCommunicationPort("5314"));
    EXPECT_EQ(1, helper_.GetEncryptionMethod());
}

// Each member reads its own setting: a present value changes its result.
TEST_F(SettingsHelperTest, EveryMemberReadsItsOwnSetting) {
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.name);
        std::string value;
        std::string expected;
        switch (member.kind) {
            // An empty value still counts as present, so Presence members turn from 0 to 1.
            case Kind::Presence: value = ""; expected = "1"; break;
            // A flag is set to the opposite of its default so the change is visible.
            // IsRemoteConnectionEnabled defaults to 1 and is tested with 0; all others are tested
            // with 1.
            case Kind::Flag: value = std::string(member.absent) == "1" ? "0" : "1"; expected = value; break;
            // A negative number shows the value is parsed, not clamped or replaced by a default
            // such as 1800.
            case Kind::Number: value = "-12345"; expected = value; break;
            case Kind::Text:
            case Kind::Required: value = "present value"; expected = value; break;
        }
        Set(member.setting, value);
        EXPECT_EQ(expected, member.read(helper_));
        // Erased so the next row starts from absent; otherwise the later GetServer row would see
        // the value HasServer's row left behind.
        store_.Erase(member.setting);
    }
}

// Values a loader would normalize are set raw here, so each check traces one parsing rule.
TEST_F(SettingsHelperTest, FlagsAndNumbersFromPresentValues) {
    Set("EnableRemoteConnection", "2");
    Set("BackupCacheEnabled", "2");
    Set("UseProxy", "yes");
    Set("SeedingMode", "1");
    Set("ReadOnlyMode", "1 ");
    Set("GatewaySessionCreationTime", "-7");
    Set("SynchronizationThreadCount", "x");
    Set("SslVersion", "");
    EXPECT_FALSE(helper_.IsRemoteConnectionEnabled());  // only 1 is true
    EXPECT_TRUE(helper_.IsBackupCacheEnabled());        // any number but 0
    EXPECT_FALSE(helper_.IsProxyUsed());                // loading turns yes into 1
    EXPECT_TRUE(helper_.IsSeedingMode());
    // A 1 followed by a space still reads as true.
    EXPECT_TRUE(helper_.IsReadOnlyMode());
    EXPECT_EQ(-7, helper_.GetGatewaySessionCreationTime());
    // Text that is not a number reads as 0, not as the default 2.
    EXPECT_EQ(0, helper_.GetSynchronizationThreadCount());
    // The Auto default applies only when SslVersion is absent; an empty value comes back empty.
    EXPECT_EQ("", helper_.GetSslVersion());
}

TEST_F(SettingsHelperTest, EncryptionMethodNames) {
    // Method names are matched exactly. The empty name maps to 1 like AES-128, and a wrong case
    // such as aes-128 gives -1.
    const std::pair<const char*, int> cases[] = {
        {"", 1}, {"AES-128", 1}, {"Unencrypted", 0}, {"AES-256", 2}, {"Blowfish-448", 3}, {"aes-128", -1},
    };
    for (const auto& c : cases) {
        // Set replaces the previous case's value, so no erase is needed between cases.
        Set("EncryptionMethod", c.first);
        EXPECT_EQ(c.second, helper_.GetEncryptionMethod()) << c.first;
    }
}

TEST_F(SettingsHelperTest, UserIsLowerCasedInAsciiOnlyAndPasswordIsKept) {
    std::string message;
    EXPECT_EQ(106, ThrownCode([&] { helper_.GetUser(); }, &message));
    EXPECT_NE(std::string::npos, message.find("\"User\""));

    // Only ASCII letters are lowered: M, X, D, N and Z change, while the two non-ASCII bytes pass
    // through unchanged.
    Set("User", "MiXeD.Name\xC3\x84Z");
    Set("Password", "PaSs Word");
    EXPECT_EQ("mixed.name\xC3\x84z", helper_.GetUser());
    // The password keeps its case and its inner space.
    EXPECT_EQ("PaSs Word", helper_.GetPassword());
}

TEST_F(SettingsHelperTest, ServerFallbacksNeedServer) {
    Set("PackageServer", "pkg");
    std::string message;
    // GetPackageServer needs Server even when PackageServer is set, and it reports Server, not
    // PackageServer, as missing.
    EXPECT_EQ(106, ThrownCode([&] { helper_.GetPackageServer(); }, &message));
    EXPECT_NE(std::string::npos, message.find("\"Server\""));

    Set("Server", "main");
    EXPECT_EQ("pkg", helper_.GetPackageServer());
    // With StatsServer absent, the stats server falls back to Server.
    EXPECT_EQ("main", helper_.GetStatsServer());
}

TEST_F(SettingsHelperTest, TempDirEndsWithASeparator) {
    Set("TempDir", "/some/where");
    // A trailing separator is added once and never doubled.
    EXPECT_EQ("/some/where/", helper_.GetTempDir());
    Set("TempDir", "/some/where/");
    EXPECT_EQ("/some/where/", helper_.GetTempDir());

    const fs::path temp = folder_.Path() / "tmp" / "nested";
    std::string result;
    {
        // With TempDir empty, the helper falls back to the TMP environment variable, here set to a
        // nested path that does not exist yet.
        testsupport::ScopedEnv tmp("TMP", temp.string());
        Set("TempDir", "");
        result = helper_.GetTempDir();
    }
    EXPECT_EQ(temp.string() + "/", result);
    EXPECT_TRUE(fs::is_directory(temp));  // created when missing
}

TEST_F(SettingsHelperTest, SizeLimit) {
    struct Case {
        const char* megabytes;  // nullptr: absent
        std::uint64_t maximum;
        std::uint64_t expected;
        bool warning;
    };
    // One mebibyte. Limits are returned in bytes, while MaxCabinetSize is given in megabytes.
    const std::uint64_t MiB = 1048576;
    // Absent gives the maximum silently. 0, 1 and non-numeric text give the maximum with the
    // warning. 4 fits within 8 MiB and is taken. 100 and 5000 exceed their maxima and are capped
    // without warning, and -3 gives the maximum silently. 2147483647 with the largest 64-bit
    // maximum becomes 2147483647 MiB, so the multiplication must not overflow.
    const Case cases[] = {
        {nullptr, 8 * MiB, 8 * MiB, false},
        {"1", 8 * MiB, 8 * MiB, true},
        {"0", 8 * MiB, 8 * MiB, true},
        {"junk", 8 * MiB, 8 * MiB, true},
        {"4", 8 * MiB, 4 * MiB, false},
        {"100", 8 * MiB, 8 * MiB, false},
        {"5000", 64 * MiB, 64 * MiB, false},
        {"-3", 64 * MiB, 64 * MiB, false},
        {"2147483647", ~std::uint64_t(0), 2147483647ULL * MiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes ? c.megabytes : "absent");
        // Cleared first, so an absent case is not affected by the previous case's value.
        store_.Erase("MaxCabinetSize");
        if (c.megabytes) Set("MaxCabinetSize", c.megabytes);
        // A fresh recording logger per case, so only this call's warnings are checked.
        testsupport::ScopedRecordingLogger log;
        EXPECT_EQ(c.expected, helper_.GetSizeLimit(c.maximum));
        std::vector<std::string> warnings = log.At(LogLevelWarning);
        if (c.warning) {
            // The warning must match in full, including its bracketed tag.
            EXPECT_EQ(std::vector<std::string>{"[SettingsHelper::GetSizeLimit] Maximum cabinet size is less "
                                               "then minimum non-blockable size."},
                      warnings);
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
    Set("MaxCabinetSize", "4");
    // The two wrappers apply fixed maxima of 8 MiB and 64 MiB: 4 stays 4 MiB, and 5000 is capped
    // at 64 MiB.
    EXPECT_EQ(4 * MiB, helper_.GetSizeLimitUpTo8MB());
    Set("MaxCabinetSize", "5000");
    EXPECT_EQ(64 * MiB, helper_.GetSizeLimitUpTo64MB());
}

TEST_F(SettingsHelperTest, BrandingParameters) {
    // Parameter 9 is stored encrypted and parameter 10 in plain text. Both decrypted getters
    // return the plain value, so plain text comes back unchanged.
    UseBranding({{6, "six"}, {9, Encrypt("nine")}, {10, "plain ten"}, {14, "None"}, {31, "loc"}});
    EXPECT_EQ("six", SettingsHelper::GetBrandingParameter6());
    // An absent branding parameter reads as empty text.
    EXPECT_EQ("", SettingsHelper::GetBrandingParameter7());
    EXPECT_EQ("nine", SettingsHelper::GetDecryptedBrandingParameter9());
    EXPECT_EQ("plain ten", SettingsHelper::GetDecryptedBrandingParameter10());
    // The value None reads as empty; any other value, as the later Value case shows, is returned
    // unchanged.
    EXPECT_EQ("", SettingsHelper::GetBrandingParameter14());
    // With the ConfigurationLocations setting absent, branding parameter 31 supplies the value.
    // Once the setting exists, even as an empty value, it takes precedence.
    EXPECT_EQ("loc", helper_.GetConfigurationLocations());
    Set("ConfigurationLocations", "");
    EXPECT_EQ("", helper_.GetConfigurationLocations());

    UseBranding({{14, "Value"}});
    EXPECT_EQ("Value", SettingsHelper::GetBrandingParameter14());
}

TEST_F(SettingsHelperTest, BrandingNumbersMustBeWholeNumbers) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"600", 600}, {"-5", -5}, {"+7", 7}, {"600 ", 900}, {" 600", 900}, {"", 900},
        {"6x", 900},  {"+-1", 900}, {"99999999999999999999", 900}, {"9223372036854775807", 9223372036854775807LL},
    };
    for (const auto& c : cases) {
        UseBranding({{12, c.first}});
        EXPECT_EQ(c.second, SettingsHelper::GetBrandingParameter12AsNumber()) << "'" << c.first << "'";
        // Parameter 13 is never written here, so it keeps its default of 300 in every case.
        EXPECT_EQ(300, SettingsHelper::GetBrandingParameter13AsNumber());
    }
    // A missing branding file is no error for these two.
    UseMissingBranding();
    EXPECT_EQ(900, SettingsHelper::GetBrandingParameter12AsNumber());
}

TEST_F(SettingsHelperTest, ManagementBasedConfiguration) {
    struct Case {
        const char* setting;  // nullptr: absent
        const char* branding;
        bool expected;
    };
    // In these cases the result is true exactly when branding parameter 11 is 1 and the setting is
    // absent or a nonzero number; x reads as 0. With parameter 11 absent or 0, no setting value
    // makes it true.
    const Case cases[] = {
        {"0", "1", false}, {nullptr, "1", true}, {"1", "0", false}, {"1", "1", true},
        {"x", "1", false}, {"2", "1", true},     {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        store_.Erase("ManagementBasedConfiguration");
        if (c.setting) Set("ManagementBasedConfiguration", c.setting);
        // A case without a branding value still writes a file, holding only the filler parameter.
        UseBranding(c.branding ? std::map<int, std::string>{{11, c.branding}} : std::map<int, std::string>{});
        EXPECT_EQ(c.expected, helper_.IsManagementBasedConfiguration())
            << (c.setting ? c.setting : "absent") << " / " << (c.branding ? c.branding : "absent");
    }
}

TEST_F(SettingsHelperTest, ManagedParametersAreDecipheredAndOthersConformToThePolicy) {
    // Managed mode is on here because the setting is absent and parameter 11 is 1, as the previous
    // test traced.
    Set("PasswordPolicy", "0-9:3");
    UseBranding({{4, "four"}, {5, "five"}, {6, "six"}, {11, "1"}, {15, Encrypt("fifteen")}, {16, Encrypt("16")}});
    // In managed mode, parameters 15 and 16 are returned deciphered from their encrypted form; for
    // example, the encrypted 16 comes back as 16.
    EXPECT_EQ("fifteen", helper_.GetBrandingParameter6OrManaged15());
    EXPECT_EQ("16", helper_.GetBrandingParameter4OrManaged16());

    // PasswordRules is built with the same text as PasswordPolicy. Its Apply result for the raw
    // parameter is what the helper must return.
    PasswordRules rules("0-9:3", true);
    const std::string five = helper_.GetPolicyConformingBrandingParameter5();
    EXPECT_EQ(rules.Apply("five"), five);
    // Applying the policy to the four-character five yields seven characters. A second call gives
    // the same text, so the result can be compared across calls.
    EXPECT_EQ(7u, five.size());
    EXPECT_EQ(five, helper_.GetPolicyConformingBrandingParameter5());  // deterministic

    // Turning managed mode off switches the two members to parameters 6 and 4, and parameter 4 is
    // then passed through the policy.
    Set("ManagementBasedConfiguration", "0");
    EXPECT_EQ("six", helper_.GetBrandingParameter6OrManaged15());
    EXPECT_EQ(rules.Apply("four"), helper_.GetBrandingParameter4OrManaged16());
}

TEST_F(SettingsHelperTest, StorageNamesAndPaths) {
    // An absent Password is reported before an absent User.
    std::string message;
    EXPECT_EQ(106, ThrownCode([&] { helper_.GetUserStorageName(); }, &message));
    EXPECT_NE(std::string::npos, message.find("\"Password\""));

    Set("Password", "pw");
    // PasswordPolicy feeds the password derivation. It is set before the User check, which still
    // fails.
    Set("PasswordPolicy", "a-z:1");
    EXPECT_EQ(106, ThrownCode([&] { helper_.GetUserStorageName(); }, &message));
    EXPECT_NE(std::string::npos, message.find("\"User\""));

    Set("User", "Alice");
    // The derived password is DerivePassword of Password under PasswordPolicy. The storage name is
    // the lower-cased user, an underscore, and that derived password derived again with an empty
    // policy; Alice, for example, gives alice_ followed by the second derivation.
    const std::string derived = Derive("pw", "a-z:1");
    EXPECT_EQ(derived, helper_.GetDerivedPassword());
    const std::string name = "alice_" + Derive(derived, "");
    EXPECT_EQ(name, helper_.GetUserStorageName());

    const fs::path storage = folder_.Path() / "data" / "storage";
    // With PathToLocalStorage absent, the default is the storage folder under PROGRAMDATA, which
    // the fixture set to the data subfolder.
    EXPECT_EQ(storage.string(), helper_.GetPathToLocalStorage());
    // Passing false only computes the path; passing true also creates the user's folder.
    EXPECT_EQ((storage / name).string(), helper_.GetLocalStoragePath(false));
    EXPECT_FALSE(fs::exists(storage / name));
    EXPECT_EQ((storage / name).string(), helper_.GetLocalStoragePath(true));
    EXPECT_TRUE(fs::is_directory(storage / name));

    Set("PathToLocalStorage", "");
    // An empty PathToLocalStorage gives an empty path and creates nothing, even when creation is
    // requested.
    EXPECT_EQ("", helper_.GetLocalStoragePath(true));
    EXPECT_EQ("", helper_.GetPathToLocalStorage());

    // The user folder is appended after a separator only in some cases: /cache gains one, /cache/
    // keeps its own, D: is joined directly, and an empty location gives the bare name.
    const std::pair<const char*, std::string> joins[] = {
        {"/cache", "/cache/" + name}, {"/cache/", "/cache/" + name}, {"D:", "D:" + name}, {"", name},
    };
    for (const auto& join : joins) {
        Set("BackupCacheLocation", join.first);
        EXPECT_EQ(join.second, helper_.GetBackupCacheUserPath());
    }
}

TEST_F(SettingsHelperTest, UserNamesThatCannotNameAFolderAreRejected) {
    Set("Password", "pw");
    Set("BackupCacheLocation", "/cache");
    // Names that are empty, are . or .., contain a forward slash or backslash, or contain a NUL
    // byte are rejected. The embedded NUL needs the explicit length 3, or the string would stop
    // after a.
    const std::string bad[] = {"", ".", "..", "a/b", "..\\x", std::string("a\0b", 3), "/"};
    for (const std::string& user : bad) {
        Set("User", user);
        // All four members reach the same check and throw 105, including the one asked to create a
        // folder.
        EXPECT_EQ(105, ThrownCode([&] { helper_.GetUserFolderName(); })) << user;
        EXPECT_EQ(105, ThrownCode([&] { helper_.GetUserStorageName(); })) << user;
        EXPECT_EQ(105, ThrownCode([&] { helper_.GetLocalStoragePath(true); })) << user;
        EXPECT_EQ(105, ThrownCode([&] { helper_.GetBackupCacheUserPath(); })) << user;
    }
    EXPECT_FALSE(fs::exists(folder_.Path() / "data"));  // nothing was created

    Set("User", "...");
    // Three dots are not a special path component, so the name is accepted as is.
    EXPECT_EQ("...", helper_.GetUserFolderName());
}

// The only caller of the two cached numbers in this program.
TEST_F(SettingsHelperTest, Branding18NumbersAreKeptAfterTheFirstSuccessfulCall) {
    UseMissingBranding();
    // Without a branding file, the call throws 101.
    EXPECT_EQ(101, ThrownCode([] { SettingsHelper::GetBranding18DependentValueLong(); }));

    UseBranding({{18, "1"}});
    EXPECT_TRUE(SettingsHelper::IsBrandingParameter18Set());
    // The first successful call happens with parameter 18 set to 1, and both numbers come out as
    // 300.
    EXPECT_EQ(300, SettingsHelper::GetBranding18DependentValueLong());
    EXPECT_EQ(300, SettingsHelper::GetBranding18DependentValueShort());

    UseBranding({{18, "0"}});
    EXPECT_FALSE(SettingsHelper::IsBrandingParameter18Set());
    // Parameter 18 now reads as unset, yet both numbers stay 300, kept from the earlier successful
    // call. Because the values persist across calls, the order of these steps matters.
    EXPECT_EQ(300, SettingsHelper::GetBranding18DependentValueLong());
    EXPECT_EQ(300, SettingsHelper::GetBranding18DependentValueShort());
}

}  // namespace
