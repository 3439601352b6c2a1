#pragma once
// The typed front of a SettingsStore: one member per setting of the client
// that code needs, each knowing the setting's name, type, default and
// fall-backs. Several members fall back to, or read only, parameters of the
// default branding file. Nothing here writes: neither the store nor the
// branding file is changed.
//
// Flags read as the number 1 (a text that is not a number reads as 0).
// Reads without a default (Server, Password, User, BackupCacheLocation and
// the members built on them) raise Exception 106 naming the setting when it
// is absent. Errors of the branding file, of decryption and of the password
// rules propagate.

#include "config/SettingsStore.h"

#include <cstdint>
#include <string>

class SettingsHelper {
public:
    // The store is not owned and must outlive the helper.
    explicit SettingsHelper(const SettingsStore* store);
    explicit SettingsHelper(const SettingsStore& store);

    std::string GetSslVersion() const;  // "Auto"
    bool HasServer() const;
    bool HasUser() const;
    bool HasPassword() const;
    bool HasEncryptionKey() const;
    bool HasAlternativeEncryptionKey() const;
    bool HasEncryptionKeyHash() const;
    bool IsUnattendedInstallationMode() const;
    bool IsRecoveryMode() const;
    bool IsBandwithThrottlingLimited() const;
    bool IsRemoteConnectionEnabled() const;  // true when absent
    bool IsProxyUsed() const;
    bool IsTechnicalError505Ignored() const;
    // The value that `text` enciphers, or `text` itself when it is plain.
    static std::string DecryptValue(const std::string& text);
    std::string GetServer() const;
    std::string GetPasswordPolicy() const;
    // Exactly as stored.
    std::string GetPassword() const;
    std::string GetGroupName() const;
    std::string GetProductName() const;
    // PackageServer, else Server; an absent Server raises 106 in either case.
    std::string GetPackageServer() const;
    static std::string GetBrandingParameter6();
    std::string GetStatsServer() const;  // as GetPackageServer
    static std::string GetBrandingParameter7();
    std::string GetGuiPassword() const;
    // The setting when present (also when empty), else branding parameter 31.
    std::string GetConfigurationLocations() const;
    static std::string GetBrandingParameter8();
    static std::string GetDecryptedBrandingParameter9();
    static std::string GetDecryptedBrandingParameter10();
    // "None" reads as the empty text.
    static std::string GetBrandingParameter14();
    // TempDir, or the system's temporary folder when absent or empty; ends
    // with a separator.
    std::string GetTempDir() const;
    // The setting when present (also when empty), else the storage folder of
    // the program data folder.
    std::string GetPathToLocalStorage() const;
    std::string GetBackupCacheLocation() const;
    std::string GetVDDKPath() const;
    std::string GetEncryptionKey() const;
    std::string GetAlternativeEncryptionKey() const;
    std::string GetEncryptionKeyHash() const;
    // An EncryptionType code; absent or empty is "AES-128" (1), an unknown
    // name -1.
    int GetEncryptionMethod() const;
    std::int32_t GetBandwithThrottlingValue() const;            // -1
    std::int32_t GetCleaningActivationDelayInMinutes() const;   // 30
    std::string GetCommunicationPort(const std::string& defaultValue) const;
    bool IsOfflineMode() const;
    bool IsSeedingMode() const;
    // True when branding parameter 11 is "1" and the setting is not present
    // as the number 0 (a present non-number also switches it off).
    bool IsManagementBasedConfiguration() const;
    bool IsVssAutoRecoverAllowed() const;
    bool IsVssNoRecoveryRestore() const;
    std::int32_t GetStorageEndpointsUpdatePeriodicityInSeconds() const;         // 1800
    std::int32_t GetManagementNodesResolvingPeriodicityInSeconds() const;       // 14400
    std::int32_t GetSessionsUpdatePeriodicityForReadOnlyModeInSeconds() const;  // 86400
    // True for any number other than 0.
    bool IsBackupCacheEnabled() const;
    std::string GetBackupCacheProtocol() const;  // "FS"
    static bool IsBrandingParameter18Set();
    bool IsReadOnlyMode() const;
    bool IsInReserveMode() const;
    std::string GetReserveModeMessage() const;
    // A 20-character password derived from `text`, made to meet `policy`.
    static std::string DerivePassword(const std::string& text, const std::string& policy);
    std::string GetGatewayServer() const;
    std::string GetGatewayPort() const;
    std::int64_t GetGatewaySessionCreationTime() const;  // 0
    std::string GetGatewaySessionUuid() const;
    std::string GetGatewayAccessToken() const;
    std::string GetLanguage() const;
    std::string GetMailAddress() const;
    std::int32_t GetBackupCacheSyncPeriod() const;        // 300
    std::int64_t GetSynchronizationThreadCount() const;   // 2
    std::string GetProtocol() const;                      // "FTPS:443"
    // The password derived from Password under PasswordPolicy.
    std::string GetDerivedPassword() const;
    // 300 when branding parameter 18 is set, else 28800 (Long) or 900
    // (Short); computed on the first successful call in the process.
    static std::int32_t GetBranding18DependentValueLong();
    static std::int32_t GetBranding18DependentValueShort();
    std::string GetBrandingParameter6OrManaged15() const;
    // The user name, ASCII letters lower-cased; other bytes unchanged.
    std::string GetUser() const;
    // GetUser(), checked for use as a folder name: Exception 105 when it is
    // empty, "." or "..", or holds "/", "\" or NUL.
    std::string GetUserFolderName() const;
    // The lower-cased user, "_" and a name derived from the password. The
    // user is checked as by GetUserFolderName.
    std::string GetUserStorageName() const;
    // PathToLocalStorage when present, else the user's storage folder below
    // the program data folder (created when `create` is true).
    std::string GetLocalStoragePath(bool create) const;
    // BackupCacheLocation joined with GetUserStorageName().
    std::string GetBackupCacheUserPath() const;
    // MaxCabinetSize in MiB as a byte count, at most `maximum`; `maximum`
    // when absent, and (with a warning) when it is 0 or 1 MiB.
    std::uint64_t GetSizeLimit(std::uint64_t maximum) const;
    std::uint64_t GetSizeLimitUpTo8MB() const;
    std::uint64_t GetSizeLimitUpTo64MB() const;
    // Branding parameter 12 (13) as a whole signed decimal number; 900 (300)
    // when it is not one.
    static std::int64_t GetBrandingParameter12AsNumber();
    static std::int64_t GetBrandingParameter13AsNumber();
    // Branding parameter 5 (4) made to meet PasswordPolicy.
    std::string GetPolicyConformingBrandingParameter5() const;
    std::string GetPolicyConformingBrandingParameter4() const;
    std::string GetBrandingParameter4OrManaged16() const;

    // True when `name` can be used as one folder name: not empty, not "."
    // or "..", and without "/", "\" or NUL.
    static bool IsSafeFolderName(const std::string& name);

private:
    SettingValue Setting(const char* name) const;
    bool Flag(const char* name, std::int32_t defaultValue) const;

    const SettingsStore* store_;
};
