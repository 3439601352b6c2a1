/*
 * Turns named store values into typed results. Each getter reads one value through the non-owned
 * store_ pointer, converts it with AsString or AsInt and a default, and may fall back to another
 * setting or to a branding parameter. Nothing is cached except the two branding-18 statics, so
 * each call sees the store's current content and re-reads the branding file. The storage-path
 * members are built in layers: GetUser, then GetUserFolderName, then GetUserStorageName, then
 * GetLocalStoragePath and GetBackupCacheUserPath. GetUserStorageName also depends on
 * GetDerivedPassword, so these members need User and Password present.
 */
#include "config/SettingsHelper.h"

#include "config/EncryptionType.h"
#include "config/PasswordRules.h"
#include "config/SettingKeys.h"
#include "config/ValueEncryptor.h"
#include "foundation/BrandingConfig.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/NumberScan.h"
#include "foundation/Paths.h"
#include "foundation/TempDirectory.h"

#include <algorithm>

namespace {

// One read of the default branding file.
std::string Branding(int id, const std::string& defaultValue,
                     BrandingStrictness strictness = BrandingStrictness::kStrict) {
    // A fresh BrandingConfig is built on each call, so the file is read again every time. Only
    // BrandingNumber passes kLenient; every other read uses the kStrict default.
    BrandingConfig branding(strictness);
    return branding.GetValue(id, defaultValue);
}

// The parameter as a whole signed 64-bit decimal number (kWholeInteger: an
// optional sign and digits, nothing else), else `fallback`.
std::int64_t BrandingNumber(int id, std::int64_t fallback) {
    std::int64_t value = 0;
    // Example: "1200" gives 1200, while "12x" is not a whole integer and gives `fallback`.
    return ReadInteger(Branding(id, std::string(), BrandingStrictness::kLenient), kWholeInteger, value) ? value : fallback;
}

std::string PolicyConforming(const std::string& value, const std::string& policy) {
    // A new rule set is built per call, so errors raised while parsing `policy` reach the
    // policy-conforming getters.
    PasswordRules rules(policy, true);
    return rules.Apply(value);
}

// The MiB-to-byte factor, and also the lower bound GetSizeLimit enforces. For example, 8 * kMiB =
// 8388608.
const std::uint64_t kMiB = 1048576;

}  // namespace

// The store must be non-null before any getter runs, because Setting dereferences store_ with no
// check.
SettingsHelper::SettingsHelper(const SettingsStore* store) : store_(store) {}

SettingsHelper::SettingsHelper(const SettingsStore& store) : store_(&store) {}

// Every read goes through here by name, with no caching.
SettingValue SettingsHelper::Setting(const char* name) const { return store_->Get(name); }

bool SettingsHelper::Flag(const char* name, std::int32_t defaultValue) const {
    // Only exactly 1 is true. A stored 2 reads false, and `defaultValue` applies only when the
    // setting is absent.
    return Setting(name).AsInt(defaultValue) == 1;
}

std::string SettingsHelper::GetSslVersion() const { return Setting(SettingKeys::SslVersion).AsString("Auto"); }
bool SettingsHelper::HasServer() const { return Setting(SettingKeys::Server).HasValue(); }
bool SettingsHelper::HasUser() const { return Setting(SettingKeys::User).HasValue(); }
bool SettingsHelper::HasPassword() const { return Setting(SettingKeys::Password).HasValue(); }
bool SettingsHelper::HasEncryptionKey() const { return Setting(SettingKeys::EncryptionKey).HasValue(); }
bool SettingsHelper::HasAlternativeEncryptionKey() const {
    return Setting(SettingKeys::AlternativeEncryptionKey).HasValue();
}
bool SettingsHelper::HasEncryptionKeyHash() const { return Setting("EncryptionKeyHash").HasValue(); }
bool SettingsHelper::IsUnattendedInstallationMode() const {
    return Flag(SettingKeys::UnattendedInstallationMode, 0);
}
bool SettingsHelper::IsRecoveryMode() const { return Flag("RecoveryMode", 0); }
bool SettingsHelper::IsBandwithThrottlingLimited() const { return Flag("BandwithThrottlingLimited", 0); }
// The default is 1, so an absent setting reads as enabled, unlike the other flags here.
bool SettingsHelper::IsRemoteConnectionEnabled() const { return Flag("EnableRemoteConnection", 1); }
bool SettingsHelper::IsProxyUsed() const { return Flag(SettingKeys::UseProxy, 0); }
bool SettingsHelper::IsTechnicalError505Ignored() const { return Flag("IgnoreTechnicalError505", 0); }

std::string SettingsHelper::DecryptValue(const std::string& text) {
    // A new encryptor per call; the member is static and needs no store.
    ValueEncryptor encryptor;
    return encryptor.Decrypt(text);
}

// AsString without a default, so an absent Server raises here rather than returning text.
std::string SettingsHelper::GetServer() const { return Setting(SettingKeys::Server).AsString(); }
std::string SettingsHelper::GetPasswordPolicy() const { return Setting("PasswordPolicy").AsString(""); }
std::string SettingsHelper::GetPassword() const { return Setting(SettingKeys::Password).AsString(); }
std::string SettingsHelper::GetGroupName() const { return Setting("GroupName").AsString(""); }
std::string SettingsHelper::GetProductName() const { return Setting("ProductName").AsString(""); }

std::string SettingsHelper::GetPackageServer() const {
    // Server is read eagerly as the fallback argument, so its absence raises even when
    // PackageServer is present.
    const std::string server = GetServer();
    return Setting(SettingKeys::PackageServer).AsString(server);
}

std::string SettingsHelper::GetBrandingParameter6() { return Branding(6, ""); }

std::string SettingsHelper::GetStatsServer() const {
    const std::string server = GetServer();
    return Setting(SettingKeys::StatsServer).AsString(server);
}

std::string SettingsHelper::GetBrandingParameter7() { return Branding(7, ""); }
std::string SettingsHelper::GetGuiPassword() const { return Setting("GuiPassword").AsString(""); }

std::string SettingsHelper::GetConfigurationLocations() const {
    SettingValue setting = Setting("ConfigurationLocations");
    // The check is presence, not content. A present empty value returns "" and never reaches
    // branding parameter 31.
    if (setting.HasValue()) return setting.AsString("");
    return Branding(31, "");
}

std::string SettingsHelper::GetBrandingParameter8() { return Branding(kBrandingBlankedForOldClients, ""); }
std::string SettingsHelper::GetDecryptedBrandingParameter9() { return DecryptValue(Branding(9, "")); }
std::string SettingsHelper::GetDecryptedBrandingParameter10() { return DecryptValue(Branding(10, "")); }

std::string SettingsHelper::GetBrandingParameter14() {
    std::string value = Branding(14, "");
    // The comparison is exact and case-sensitive, so "none" is returned unchanged.
    return value == "None" ? std::string() : value;
}

std::string SettingsHelper::GetTempDir() const {
    std::string folder = Setting("TempDir").AsString("");
    // The system temporary folder is consulted only when TempDir is absent or empty. The next step
    // turns "/var/tmp" into "/var/tmp/" and leaves "C:\tmp\" as it is.
    if (folder.empty()) folder = GetTempDirectory();
    // Paths end in a separator here; "/" on this platform.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string SettingsHelper::GetPathToLocalStorage() const {
    SettingValue setting = Setting(SettingKeys::PathToLocalStorage);
    if (setting.HasValue()) return setting.AsString("");
    // Reached only when the setting is absent; a present empty value returns "" above.
    return GetStorageDirectory();
}

std::string SettingsHelper::GetBackupCacheLocation() const {
    return Setting(SettingKeys::BackupCacheLocation).AsString();
}
std::string SettingsHelper::GetVDDKPath() const { return Setting("VDDKPath").AsString(""); }
std::string SettingsHelper::GetEncryptionKey() const { return Setting(SettingKeys::EncryptionKey).AsString(""); }
std::string SettingsHelper::GetAlternativeEncryptionKey() const {
    return Setting(SettingKeys::AlternativeEncryptionKey).AsString("");
}
std::string SettingsHelper::GetEncryptionKeyHash() const { return Setting("EncryptionKeyHash").AsString(""); }

int SettingsHelper::GetEncryptionMethod() const {
    std::string method = Setting("EncryptionMethod").AsString("AES-128");
    // Covers a present but empty value, which AsString returns as "" instead of the default. Both
    // cases become "AES-128" before the lookup.
    if (method.empty()) method = "AES-128";
    return EncryptionType::FromString(method);
}

std::int32_t SettingsHelper::GetBandwithThrottlingValue() const {
    return Setting("BandwithThrottlingValue").AsInt(-1);
}
std::int32_t SettingsHelper::GetCleaningActivationDelayInMinutes() const {
    return Setting("CleaningActivationDelayInMinutes").AsInt(30);
}
std::string SettingsHelper::GetCommunicationPort(const std::string& defaultValue) const {
    return Setting("CommunicationPort").AsString(defaultValue);
}
bool SettingsHelper::IsOfflineMode() const { return Flag(SettingKeys::OfflineMode, 0); }
bool SettingsHelper::IsSeedingMode() const { return Flag(SettingKeys::SeedingMode, 0); }

bool SettingsHelper::IsManagementBasedConfiguration() const {
    // Absent reads as "not switched off"; present is switched off when it
    // reads as the number 0.
    const bool switchedOff = Setting(SettingKeys::ManagementBasedConfiguration).AsInt(1) == 0;
    // The store setting has already been read even when branding turns the feature off. A missing
    // parameter defaults to "0" and so gives false.
    const std::string branding = Branding(11, "0");
    // Example: with branding "1" and the setting absent, AsInt(1) gives 1, so the result is true.
    // A stored "0" makes it false.
    return branding == "1" && !switchedOff;
}

bool SettingsHelper::IsVssAutoRecoverAllowed() const { return Flag(SettingKeys::AllowVssAutoRecover, 0); }
bool SettingsHelper::IsVssNoRecoveryRestore() const { return Flag(SettingKeys::VssNoRecoveryRestore, 0); }
std::int32_t SettingsHelper::GetStorageEndpointsUpdatePeriodicityInSeconds() const {
    return Setting("StorageEndpointsUpdatePeriodicityInSeconds").AsInt(1800);
}
std::int32_t SettingsHelper::GetManagementNodesResolvingPeriodicityInSeconds() const {
    return Setting("ManagementNodesResolvingPeriodicityInSeconds").AsInt(14400);
}
std::int32_t SettingsHelper::GetSessionsUpdatePeriodicityForReadOnlyModeInSeconds() const {
    return Setting("SessionsUpdatePeriodicityForReadOnlyModeInSeconds").AsInt(86400);
}
// Unlike Flag, any non-zero number enables the cache.
bool SettingsHelper::IsBackupCacheEnabled() const { return Setting(SettingKeys::BackupCacheEnabled).AsInt(0) != 0; }
std::string SettingsHelper::GetBackupCacheProtocol() const {
    return Setting("BackupCacheProtocol").AsString("FS");
}
// Only the exact text "1" counts as set.
bool SettingsHelper::IsBrandingParameter18Set() { return Branding(18, "0") == "1"; }
bool SettingsHelper::IsReadOnlyMode() const { return Flag(SettingKeys::ReadOnlyMode, 0); }
bool SettingsHelper::IsInReserveMode() const { return Flag("IsInReserveMode", 0); }
std::string SettingsHelper::GetReserveModeMessage() const { return Setting("ReserveModeMessage").AsString(""); }

std::string SettingsHelper::DerivePassword(const std::string& text, const std::string& policy) {
    ValueEncryptor encryptor;
    return encryptor.DerivePassword(text, policy);
}

std::string SettingsHelper::GetGatewayServer() const { return Setting(SettingKeys::GatewayServer).AsString(""); }
std::string SettingsHelper::GetGatewayPort() const { return Setting(SettingKeys::GatewayPort).AsString(""); }
std::int64_t SettingsHelper::GetGatewaySessionCreationTime() const {
    // An absent setting gives 0.
    return Setting(SettingKeys::GatewaySessionCreationTime).AsInt(0);
}
std::string SettingsHelper::GetGatewaySessionUuid() const {
    return Setting(SettingKeys::GatewaySessionUuid).AsString("");
}
std::string SettingsHelper::GetGatewayAccessToken() const {
    return Setting(SettingKeys::GatewayAccessToken).AsString("");
}
std::string SettingsHelper::GetLanguage() const { return Setting("Language").AsString(""); }
std::string SettingsHelper::GetMailAddress() const { return Setting("MailAddress").AsString(""); }
std::int32_t SettingsHelper::GetBackupCacheSyncPeriod() const { return Setting("BackupCacheSyncPeriod").AsInt(300); }
std::int64_t SettingsHelper::GetSynchronizationThreadCount() const {
    return Setting(SettingKeys::SynchronizationThreadCount).AsInt(2);
}
std::string SettingsHelper::GetProtocol() const { return Setting(SettingKeys::Protocol).AsString("FTPS:443"); }

std::string SettingsHelper::GetDerivedPassword() const {
    // The policy is read first, then the password. An absent Password raises 106 whichever policy
    // is set.
    const std::string policy = GetPasswordPolicy();
    const std::string password = GetPassword();
    return DerivePassword(password, policy);
}

// Computed on the first call that succeeds; a first evaluation that raises
// leaves nothing behind, and the next call tries again. The initialisation
// of a function-local static is safe when two threads meet it.
std::int32_t SettingsHelper::GetBranding18DependentValueLong() {
    // Once set, the value never changes for the process, so later edits to the branding file are
    // not seen. The Long and Short caches each read the file on their own first call,
    // independently of each other.
    static const std::int32_t value = IsBrandingParameter18Set() ? 300 : 28800;
    return value;
}

std::int32_t SettingsHelper::GetBranding18DependentValueShort() {
    static const std::int32_t value = IsBrandingParameter18Set() ? 300 : 900;
    return value;
}

std::string SettingsHelper::GetBrandingParameter6OrManaged15() const {
    // Unmanaged configuration returns branding parameter 6 as is; managed configuration decrypts
    // parameter 15 instead.
    if (!IsManagementBasedConfiguration()) return GetBrandingParameter6();
    return DecryptValue(Branding(15, ""));
}

std::string SettingsHelper::GetUser() const {
    std::string user = Setting(SettingKeys::User).AsString();
    for (char& c : user) {
        // Only ASCII A–Z are changed, independently of locale. Other bytes, including multi-byte
        // UTF-8, are kept as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return user;
}

bool SettingsHelper::IsSafeFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length of 3 puts NUL in the search set; a plain C-string constructor would stop at it.
    // For example, "bob" passes and "a/b" fails.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string SettingsHelper::GetUserFolderName() const {
    std::string user = GetUser();
    if (!IsSafeFolderName(user)) {
        // The message lists the rules but does not repeat the rejected name.
        ThrowInvalidArgument(MessageStream::Create()
                             << "The user name cannot be used as a folder name: it is empty, \".\" or "
                                "\"..\", or holds \"/\", \"\\\" or a NUL character.");
    }
    return user;
}

std::string SettingsHelper::GetUserStorageName() const {
    // The password is derived twice: first under PasswordPolicy, then again with an empty policy.
    // This runs before the user-name check, so a missing Password is reported ahead of a bad user
    // name.
    const std::string derived = DerivePassword(GetDerivedPassword(), "");
    return GetUserFolderName() + "_" + derived;
}

std::string SettingsHelper::GetLocalStoragePath(bool create) const {
    SettingValue setting = Setting(SettingKeys::PathToLocalStorage);
    // A present setting, even an empty one, is returned without building the storage name, so User
    // and Password are not needed on this path.
    if (setting.HasValue()) return setting.AsString("");
    // The folder is named by GetUserStorageName and sits below the storage directory; `create` is
    // passed through to GetStorageSubdirectory.
    return GetStorageSubdirectory(GetUserStorageName(), create);
}

std::string SettingsHelper::GetBackupCacheUserPath() const {
    std::string location = GetBackupCacheLocation();
    const std::string name = GetUserStorageName();
    // A trailing ":" also suppresses the separator, so "D:" joins as "D:bob_…". An empty location
    // is left alone, which makes the result the bare storage name.
    if (!location.empty() && location.back() != '\\' && location.back() != '/' && location.back() != ':') {
        location += '/';
    }
    return location + name;
}

std::uint64_t SettingsHelper::GetSizeLimit(std::uint64_t maximum) const {
    SettingValue setting = Setting(SettingKeys::MaxCabinetSize);
    // An empty stored value also gives `maximum`.
    if (setting.IsEmpty()) return maximum;
    // Megabytes, widened with the sign; a negative count becomes a number
    // above every maximum.
    const std::int64_t megabytes = setting.AsInt(0);
    // The multiplication is signed. For example, 5 gives 5242880, while -1 gives -1048576, which
    // the cast turns into 18446744073708503040 and min then reduces to `maximum`.
    const std::uint64_t bytes = static_cast<std::uint64_t>(megabytes * static_cast<std::int64_t>(kMiB));
    // The comparison is strict. With a maximum of 8 MiB, 20 gives 8388608. Both 1 (exactly
    // 1048576) and 0, which is also what a non-number reads as, fall through to the warning.
    if (bytes > kMiB) return std::min(bytes, maximum);
    MakeLogRecord(LogLevelWarning)
        << "[SettingsHelper::GetSizeLimit] " << "Maximum cabinet size is less then minimum non-blockable size.";
    return maximum;
}

// The caps work out to 8388608 and 67108864 bytes.
std::uint64_t SettingsHelper::GetSizeLimitUpTo8MB() const { return GetSizeLimit(8 * kMiB); }
std::uint64_t SettingsHelper::GetSizeLimitUpTo64MB() const { return GetSizeLimit(64 * kMiB); }

// Parameter 12 falls back to 900 and parameter 13 to 300 when the text is not a whole number.
std::int64_t SettingsHelper::GetBrandingParameter12AsNumber() { return BrandingNumber(12, 900); }
std::int64_t SettingsHelper::GetBrandingParameter13AsNumber() { return BrandingNumber(13, 300); }

std::string SettingsHelper::GetPolicyConformingBrandingParameter5() const {
    // The branding value is read before PasswordPolicy, which comes from the store.
    const std::string value = Branding(5, "");
    return PolicyConforming(value, GetPasswordPolicy());
}

std::string SettingsHelper::GetPolicyConformingBrandingParameter4() const {
    const std::string value = Branding(4, "");
    return PolicyConforming(value, GetPasswordPolicy());
}

std::string SettingsHelper::GetBrandingParameter4OrManaged16() const {
    // Only the unmanaged branch applies PasswordPolicy. Managed configuration returns decrypted
    // parameter 16 without policy conformance.
    if (!IsManagementBasedConfiguration()) return GetPolicyConformingBrandingParameter4();
    return DecryptValue(Branding(16, ""));
}
