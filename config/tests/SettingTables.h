/*
 * Defines three expected tables (keys, config.ini places and setting descriptors). Each is a
 * function-local static vector, built on the first call and returned by const reference. Every
 * test that includes the header therefore shares one instance and does not depend on static
 * initialization order. The tests compare these vectors whole against the code's tables and filter
 * them to derive narrower expectations, so the row order here is itself part of what is checked.
 */
#pragma once
// A second copy of a table, kept on purpose: every row below is typed
// independently from the documented settings table, not copied from
// config/SettingDescriptors.cpp, so that the two copies check each other.
//
// The settings vocabulary as the client defines it: the config.ini key names
// in declaration order, the config.ini places and the setting descriptors,
// each row written once here and nowhere else in the tests. The tests compare
// the code's tables with these whole, and derive what else they expect (the
// keys a save writes, the rows of a category) from them, so that a slip made
// in one copy cannot be matched by the same slip in another.

#include "config/SettingDescriptors.h"

#include <string>
#include <vector>

namespace settingtables {

// The config.ini key names, in the order SettingKeys::All must return them. The keys test requires
// them to be 52 distinct strings.
inline const std::vector<std::string>& ExpectedKeys() {
    // The trailing comma after the last key is allowed in a brace list and adds no element.
    static const std::vector<std::string> keys = {
        "ManagementBasedConfiguration", "OfflineMode", "Protocol", "Server", "User", "Password", "EncryptionKey",
        "AlternativeEncryptionKey", "PathToLocalStorage", "ReconnectAttempts", "ReadOnlyMode", "SslVersion",
        "StatsServer", "PackageServer", "GatewayServer", "GatewayPort", "GatewaySessionUuid",
        "GatewaySessionCreationTime", "GatewayAccessToken", "UseProxy", "ProxyType", "ProxyAddress", "ProxyPort",
        "UseProxyAuthorization", "ProxyUsername", "ProxyPassword", "OwnSiteDescriptor", "OwnSiteAddress",
        "InteractiveConfigurationRequired", "AllowVssAutoRecover", "VssNoRecoveryRestore", "RestoreCacheEnabled",
        "RestoreCacheType", "RestoreCacheLocation", "RestoreCacheKeepAlways", "RestoreCacheSizeLimitInMb",
        "BackupCacheEnabled", "BackupCacheLocation", "BackupCacheUser", "BackupCachePassword", "MaxCabinetSize",
        "ExpandSystemState", "InstallationId", "UnattendedInstallationMode", "RegistrationRequestSent",
        "BackupCacheSynchronizationRequested", "UnattendedInstallationError", "VirtualDrive",
        "ShowLatestAvailableFiles", "SeedingMode", "SeedingPath", "SynchronizationThreadCount",
    };
    return keys;
}

// One expected config.ini place: the setting it stores, the section it sits in and the key written
// there. Each field is compared with the matching field of the code's ConfigFilePlace at the same
// index.
struct Place {
    // The setting name FindConfigFilePlace is queried with.
    const char* setting;
    const char* section;
    const char* key;
};

// Expected places, in the order ConfigFilePlaces must list them. In every row the key equals the
// setting name, and every row but the last is in the General section. Not every descriptor has a
// place (PasswordPolicy has none). SynchronizationThreadCount has a place but no descriptor, and
// the lookup tests rely on both facts.
inline const std::vector<Place>& ExpectedPlaces() {
    // The rows are not in key-list order; SeedingPath and SeedingMode come first. Because the test
    // compares by index, ConfigFilePlaces must keep this exact sequence.
    static const std::vector<Place> places = {
        {"SeedingPath", "General", "SeedingPath"},
        {"SeedingMode", "General", "SeedingMode"},
        {"ManagementBasedConfiguration", "General", "ManagementBasedConfiguration"},
        {"OfflineMode", "General", "OfflineMode"},
        {"Protocol", "General", "Protocol"},
        {"Server", "General", "Server"},
        {"StatsServer", "General", "StatsServer"},
        {"PackageServer", "General", "PackageServer"},
        {"ReadOnlyMode", "General", "ReadOnlyMode"},
        {"User", "General", "User"},
        {"Password", "General", "Password"},
        {"EncryptionKey", "General", "EncryptionKey"},
        {"AlternativeEncryptionKey", "General", "AlternativeEncryptionKey"},
        {"UseProxy", "General", "UseProxy"},
        {"ProxyType", "General", "ProxyType"},
        {"ProxyAddress", "General", "ProxyAddress"},
        {"ProxyPort", "General", "ProxyPort"},
        {"UseProxyAuthorization", "General", "UseProxyAuthorization"},
        {"ProxyUsername", "General", "ProxyUsername"},
        {"ProxyPassword", "General", "ProxyPassword"},
        {"BackupCacheSynchronizationRequested", "General", "BackupCacheSynchronizationRequested"},
        {"PathToLocalStorage", "General", "PathToLocalStorage"},
        {"SslVersion", "General", "SslVersion"},
        {"SynchronizationThreadCount", "General", "SynchronizationThreadCount"},
        {"InteractiveConfigurationRequired", "General", "InteractiveConfigurationRequired"},
        {"InstallationId", "General", "InstallationId"},
        {"RegistrationRequestSent", "General", "RegistrationRequestSent"},
        {"ShowLatestAvailableFiles", "VirtualDrive", "ShowLatestAvailableFiles"},
    };
    return places;
}

// One expected descriptor row, compared field by field with the code's SettingDescriptor at the
// same index. The descriptor test also restricts group to 1, 2 or 4 and mask to 7, 5 or 1 across
// the code's table.
struct Descriptor {
    const char* name;
    const char* category;
    // Holds SettingType::Text, Flag or Number.
    int type;
    int group;
    int mask;
};

// The 84 expected descriptors, grouped by category in this order: Authentication, Connection,
// Caching, Reporting, Local, UnattendedInstallation, Versioning, VirtualDrive, Sims. Within a
// category, the order is the one the category enumerator must produce. Group 4 holds
// IsInReserveMode, ReserveModeMessage and Version. Mask 5 holds the six Authentication rows other
// than PasswordPolicy and GuiPassword. Mask 1 holds Protocol, the two reserve-mode rows and
// UnattendedInstallationMode.
inline const std::vector<Descriptor>& ExpectedDescriptors() {
    // Group 1 rows run from User to ShowLatestAvailableFiles, and group 2 rows from
    // EncryptionKeyHash to FmsPathToDBA. These are the first and last names the group enumeration
    // test expects.
    static const std::vector<Descriptor> descriptors = {
        {"User", "Authentication", SettingType::Text, 1, 5},
        {"Password", "Authentication", SettingType::Text, 1, 5},
        {"PasswordPolicy", "Authentication", SettingType::Text, 1, 7},
        {"EncryptionKey", "Authentication", SettingType::Text, 1, 5},
        {"EncryptionKeyHash", "Authentication", SettingType::Text, 2, 5},
        {"EncryptionMethod", "Authentication", SettingType::Text, 2, 5},
        {"GuiPassword", "Authentication", SettingType::Text, 2, 7},
        {"AlternativeEncryptionKey", "Authentication", SettingType::Text, 1, 5},
        {"ManagementBasedConfiguration", "Connection", SettingType::Flag, 1, 7},
        {"OfflineMode", "Connection", SettingType::Flag, 1, 7},
        {"Protocol", "Connection", SettingType::Text, 1, 1},
        {"Server", "Connection", SettingType::Text, 1, 7},
        {"PackageServer", "Connection", SettingType::Text, 1, 7},
        {"StatsServer", "Connection", SettingType::Text, 1, 7},
        {"BandwithThrottlingValue", "Connection", SettingType::Number, 2, 7},
        {"BandwithThrottlingLimited", "Connection", SettingType::Flag, 2, 7},
        {"ConnectionCheckInterval", "Connection", SettingType::Number, 1, 7},
        {"UseProxy", "Connection", SettingType::Flag, 1, 7},
        {"ProxyType", "Connection", SettingType::Text, 1, 7},
        {"ProxyAddress", "Connection", SettingType::Text, 1, 7},
        {"ProxyPort", "Connection", SettingType::Number, 1, 7},
        {"UseProxyAuthorization", "Connection", SettingType::Flag, 1, 7},
        {"ProxyUsername", "Connection", SettingType::Text, 1, 7},
        {"ProxyPassword", "Connection", SettingType::Text, 1, 7},
        {"ReadOnlyMode", "Connection", SettingType::Flag, 1, 7},
        {"SslVersion", "Connection", SettingType::Text, 1, 7},
        {"RestoreCacheEnabled", "Caching", SettingType::Flag, 2, 7},
        {"RestoreCacheType", "Caching", SettingType::Text, 2, 7},
        {"RestoreCacheLocation", "Caching", SettingType::Text, 2, 7},
        {"RestoreCacheSizeLimitInMb", "Caching", SettingType::Number, 2, 7},
        {"RestoreCacheKeepAlways", "Caching", SettingType::Flag, 1, 7},
        {"BackupCacheEnabled", "Caching", SettingType::Flag, 2, 7},
        {"BackupCacheLocation", "Caching", SettingType::Text, 2, 7},
        {"BackupCacheUser", "Caching", SettingType::Text, 2, 7},
        {"BackupCachePassword", "Caching", SettingType::Text, 2, 7},
        {"OfflineRestoreEnabled", "Caching", SettingType::Flag, 2, 7},
        {"OfflineRestoreSavedCacheStatus", "Caching", SettingType::Flag, 2, 7},
        {"OfflineRestoreSavedCacheLocation", "Caching", SettingType::Text, 2, 7},
        {"MailAddress", "Reporting", SettingType::Text, 2, 7},
        {"MailSendPeriodicity", "Reporting", SettingType::Number, 2, 7},
        {"SeedingPath", "Local", SettingType::Text, 1, 7},
        {"SeedingMode", "Local", SettingType::Flag, 1, 7},
        {"PathToLocalStorage", "Local", SettingType::Text, 1, 7},
        {"EnableRemoteConnection", "Local", SettingType::Flag, 2, 7},
        {"SchedulingChangedFromGui", "Local", SettingType::Flag, 2, 7},
        {"BackupCacheChangedFromGui", "Local", SettingType::Flag, 2, 7},
        {"ConfigurationFinished", "Local", SettingType::Flag, 2, 7},
        {"ConfigurationFinishedWithMessage", "Local", SettingType::Text, 2, 7},
        {"ProductName", "Local", SettingType::Text, 1, 7},
        {"PartnerName", "Local", SettingType::Text, 1, 7},
        {"PartnerServiceType", "Local", SettingType::Text, 1, 7},
        {"GroupName", "Local", SettingType::Text, 1, 7},
        {"MsSqlDeltaRestore", "Local", SettingType::Flag, 1, 7},
        {"AllowDataSharing", "Local", SettingType::Flag, 2, 7},
        {"Language", "Local", SettingType::Text, 2, 7},
        {"TempDir", "Local", SettingType::Text, 2, 7},
        {"LogPath", "Local", SettingType::Text, 1, 7},
        {"IsInReserveMode", "Local", SettingType::Flag, 4, 1},
        {"ReserveModeMessage", "Local", SettingType::Text, 4, 1},
        {"InteractiveConfigurationRequired", "Local", SettingType::Flag, 1, 7},
        {"VDDKPath", "Local", SettingType::Text, 1, 7},
        {"ForceCleaning", "Local", SettingType::Text, 2, 7},
        {"BackupCacheSynchronizationRequested", "Local", SettingType::Flag, 1, 7},
        {"InstallationId", "UnattendedInstallation", SettingType::Text, 1, 7},
        {"RegistrationRequestSent", "UnattendedInstallation", SettingType::Flag, 1, 7},
        {"UnattendedInstallationMode", "UnattendedInstallation", SettingType::Flag, 1, 1},
        {"UnattendedInstallationError", "UnattendedInstallation", SettingType::Text, 1, 7},
        {"Version", "Versioning", SettingType::Text, 4, 7},
        {"ShowLatestAvailableFiles", "VirtualDrive", SettingType::Flag, 1, 7},
        {"SimsServer", "Sims", SettingType::Text, 2, 7},
        {"SimsDatabase", "Sims", SettingType::Text, 2, 7},
        {"SimsUser", "Sims", SettingType::Text, 2, 7},
        {"SimsPassword", "Sims", SettingType::Text, 2, 7},
        {"SimsPathToDBA", "Sims", SettingType::Text, 2, 7},
        {"SimsPathToShared", "Sims", SettingType::Text, 2, 7},
        {"SimsPathToDMS", "Sims", SettingType::Text, 2, 7},
        {"SimsBackupMaster", "Sims", SettingType::Text, 2, 7},
        {"DiscoverDatabase", "Sims", SettingType::Text, 2, 7},
        {"DiscoverPathToDBA", "Sims", SettingType::Text, 2, 7},
        {"FmsServer", "Sims", SettingType::Text, 2, 7},
        {"FmsDatabase", "Sims", SettingType::Text, 2, 7},
        {"FmsUser", "Sims", SettingType::Text, 2, 7},
        {"FmsPassword", "Sims", SettingType::Text, 2, 7},
        {"FmsPathToDBA", "Sims", SettingType::Text, 2, 7},
    };
    return descriptors;
}

}  // namespace settingtables
