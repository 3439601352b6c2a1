/*
 * Names the client's config.ini keys as inline constexpr character arrays. Every translation unit
 * that includes the header shares one definition of each, and a key can be passed wherever a const
 * char* is taken, as SettingsHelper's private Setting and Flag members do. Keys missing from this
 * list, such as EncryptionKeyHash, TempDir and RecoveryMode, are written as literals at their
 * point of use in SettingsHelper.
 */
#pragma once
// The names of the client's config.ini keys. Each constant's text equals its
// name; VirtualDrive also names a config.ini section. The constants are
// compile-time data, so they exist before any table that is built from them.

#include <string>
#include <vector>

namespace SettingKeys {

// Read by IsManagementBasedConfiguration with a default of 1. An absent key therefore does not
// switch management off; only a present value reading as 0 does.
inline constexpr char ManagementBasedConfiguration[] = "ManagementBasedConfiguration";
inline constexpr char OfflineMode[] = "OfflineMode";
inline constexpr char Protocol[] = "Protocol";
inline constexpr char Server[] = "Server";
inline constexpr char User[] = "User";
inline constexpr char Password[] = "Password";
inline constexpr char EncryptionKey[] = "EncryptionKey";
inline constexpr char AlternativeEncryptionKey[] = "AlternativeEncryptionKey";
// Present, even when empty, this key wins over the computed storage folder in both
// GetPathToLocalStorage and GetLocalStoragePath.
inline constexpr char PathToLocalStorage[] = "PathToLocalStorage";
inline constexpr char ReconnectAttempts[] = "ReconnectAttempts";
inline constexpr char ReadOnlyMode[] = "ReadOnlyMode";
inline constexpr char SslVersion[] = "SslVersion";
inline constexpr char StatsServer[] = "StatsServer";
inline constexpr char PackageServer[] = "PackageServer";
inline constexpr char GatewayServer[] = "GatewayServer";
inline constexpr char GatewayPort[] = "GatewayPort";
inline constexpr char GatewaySessionUuid[] = "GatewaySessionUuid";
inline constexpr char GatewaySessionCreationTime[] = "GatewaySessionCreationTime";
inline constexpr char GatewayAccessToken[] = "GatewayAccessToken";
// Read as a flag, so only the number 1 turns the proxy on. A value of 2 reads as off.
inline constexpr char UseProxy[] = "UseProxy";
inline constexpr char ProxyType[] = "ProxyType";
inline constexpr char ProxyAddress[] = "ProxyAddress";
inline constexpr char ProxyPort[] = "ProxyPort";
inline constexpr char UseProxyAuthorization[] = "UseProxyAuthorization";
inline constexpr char ProxyUsername[] = "ProxyUsername";
inline constexpr char ProxyPassword[] = "ProxyPassword";
inline constexpr char OwnSiteDescriptor[] = "OwnSiteDescriptor";
inline constexpr char OwnSiteAddress[] = "OwnSiteAddress";
// No SettingsHelper member reads this key.
inline constexpr char InteractiveConfigurationRequired[] = "InteractiveConfigurationRequired";
inline constexpr char AllowVssAutoRecover[] = "AllowVssAutoRecover";
inline constexpr char VssNoRecoveryRestore[] = "VssNoRecoveryRestore";
inline constexpr char RestoreCacheEnabled[] = "RestoreCacheEnabled";
inline constexpr char RestoreCacheType[] = "RestoreCacheType";
inline constexpr char RestoreCacheLocation[] = "RestoreCacheLocation";
inline constexpr char RestoreCacheKeepAlways[] = "RestoreCacheKeepAlways";
inline constexpr char RestoreCacheSizeLimitInMb[] = "RestoreCacheSizeLimitInMb";
// Read with != 0 rather than as a flag, so 2 or -1 enable the backup cache.
inline constexpr char BackupCacheEnabled[] = "BackupCacheEnabled";
inline constexpr char BackupCacheLocation[] = "BackupCacheLocation";
inline constexpr char BackupCacheUser[] = "BackupCacheUser";
inline constexpr char BackupCachePassword[] = "BackupCachePassword";
// Counted in MiB by SettingsHelper::GetSizeLimit and multiplied by 1048576 there.
inline constexpr char MaxCabinetSize[] = "MaxCabinetSize";
inline constexpr char ExpandSystemState[] = "ExpandSystemState";
inline constexpr char InstallationId[] = "InstallationId";
inline constexpr char UnattendedInstallationMode[] = "UnattendedInstallationMode";
inline constexpr char RegistrationRequestSent[] = "RegistrationRequestSent";
inline constexpr char BackupCacheSynchronizationRequested[] = "BackupCacheSynchronizationRequested";
inline constexpr char UnattendedInstallationError[] = "UnattendedInstallationError";
inline constexpr char VirtualDrive[] = "VirtualDrive";
inline constexpr char ShowLatestAvailableFiles[] = "ShowLatestAvailableFiles";
inline constexpr char SeedingMode[] = "SeedingMode";
inline constexpr char SeedingPath[] = "SeedingPath";
// Defaults to 2 in GetSynchronizationThreadCount when absent.
inline constexpr char SynchronizationThreadCount[] = "SynchronizationThreadCount";

// Every key name above, in declaration order.
const std::vector<std::string>& All();

}  // namespace SettingKeys
