#include "config/SettingDescriptors.h"
#include "config/SettingKeys.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::shared_ptr<SettingDescriptorEnumerator>& enumerator) {
    std::vector<std::string> names;
    SettingDescriptor descriptor;
    while (enumerator->Next(descriptor)) names.push_back(descriptor.name);
    // Exhausted for good.
    EXPECT_FALSE(enumerator->Next(descriptor));
    return names;
}

TEST(SettingKeysTest, EveryKeyTextEqualsItsNameInDeclarationOrder) {
    const std::vector<std::string>& keys = SettingKeys::All();
    // The key texts as config.ini spells them.
    const std::vector<std::string> expected = {
        "ManagementBasedConfiguration", "OfflineMode", "Protocol", "Server", "User", "Password",
        "EncryptionKey", "AlternativeEncryptionKey", "PathToLocalStorage", "ReconnectAttempts",
        "ReadOnlyMode", "SslVersion", "StatsServer", "PackageServer", "GatewayServer", "GatewayPort",
        "GatewaySessionUuid", "GatewaySessionCreationTime", "GatewayAccessToken", "UseProxy", "ProxyType",
        "ProxyAddress", "ProxyPort", "UseProxyAuthorization", "ProxyUsername", "ProxyPassword",
        "OwnSiteDescriptor", "OwnSiteAddress", "InteractiveConfigurationRequired", "AllowVssAutoRecover",
        "VssNoRecoveryRestore", "RestoreCacheEnabled", "RestoreCacheType", "RestoreCacheLocation",
        "RestoreCacheKeepAlways", "RestoreCacheSizeLimitInMb", "BackupCacheEnabled", "BackupCacheLocation",
        "BackupCacheUser", "BackupCachePassword", "MaxCabinetSize", "ExpandSystemState", "InstallationId",
        "UnattendedInstallationMode", "RegistrationRequestSent", "BackupCacheSynchronizationRequested",
        "UnattendedInstallationError", "VirtualDrive", "ShowLatestAvailableFiles", "SeedingMode", "SeedingPath",
        "SynchronizationThreadCount",
    };
    ASSERT_EQ(expected, keys);
    EXPECT_EQ(std::string("VirtualDrive"), SettingKeys::VirtualDrive);
    EXPECT_EQ(std::string("Server"), SettingKeys::Server);
    EXPECT_EQ(52u, std::set<std::string>(keys.begin(), keys.end()).size());
}

TEST(SettingDescriptorsTest, TableHoldsTheRowsWithTheirSpelling) {
    const std::vector<SettingDescriptor>& table = SettingDescriptors();
    ASSERT_EQ(84u, table.size());
    std::set<std::string> names;
    for (const SettingDescriptor& row : table) names.insert(row.name);
    EXPECT_EQ(84u, names.size()) << "a name occurs twice";

    struct Row {
        std::size_t index;
        const char* name;
        const char* category;
        int type, group, mask;
    };
    const Row rows[] = {
        {0, "User", "Authentication", SettingType::Text, 1, 5},
        {14, "BandwithThrottlingValue", "Connection", SettingType::Number, 2, 7},
        {15, "BandwithThrottlingLimited", "Connection", SettingType::Flag, 2, 7},
        {10, "Protocol", "Connection", SettingType::Text, 1, 1},
        {57, "IsInReserveMode", "Local", SettingType::Flag, 4, 1},
        {67, "Version", "Versioning", SettingType::Text, 4, 7},
        {68, "ShowLatestAvailableFiles", "VirtualDrive", SettingType::Flag, 1, 7},
        {83, "FmsPathToDBA", "Sims", SettingType::Text, 2, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SettingDescriptor& row = table[r.index];
        EXPECT_EQ(r.name, row.name);
        EXPECT_EQ(r.category, row.category);
        EXPECT_EQ(r.type, row.type);
        EXPECT_EQ(r.group, row.group);
        EXPECT_EQ(r.mask, row.mask);
    }

    // Every name as the service and config.ini spell it ("Bandwith" without
    // the d), in table order.
    const std::vector<std::string> allNames = {
        "User", "Password", "PasswordPolicy", "EncryptionKey", "EncryptionKeyHash", "EncryptionMethod",
        "GuiPassword", "AlternativeEncryptionKey", "ManagementBasedConfiguration", "OfflineMode", "Protocol",
        "Server", "PackageServer", "StatsServer", "BandwithThrottlingValue", "BandwithThrottlingLimited",
        "ConnectionCheckInterval", "UseProxy", "ProxyType", "ProxyAddress", "ProxyPort",
        "UseProxyAuthorization", "ProxyUsername", "ProxyPassword", "ReadOnlyMode", "SslVersion",
        "RestoreCacheEnabled", "RestoreCacheType", "RestoreCacheLocation", "RestoreCacheSizeLimitInMb",
        "RestoreCacheKeepAlways", "BackupCacheEnabled", "BackupCacheLocation", "BackupCacheUser",
        "BackupCachePassword", "OfflineRestoreEnabled", "OfflineRestoreSavedCacheStatus",
        "OfflineRestoreSavedCacheLocation", "MailAddress", "MailSendPeriodicity", "SeedingPath", "SeedingMode",
        "PathToLocalStorage", "EnableRemoteConnection", "SchedulingChangedFromGui", "BackupCacheChangedFromGui",
        "ConfigurationFinished", "ConfigurationFinishedWithMessage", "ProductName", "PartnerName",
        "PartnerServiceType", "GroupName", "MsSqlDeltaRestore", "AllowDataSharing", "Language", "TempDir",
        "LogPath", "IsInReserveMode", "ReserveModeMessage", "InteractiveConfigurationRequired", "VDDKPath",
        "ForceCleaning", "BackupCacheSynchronizationRequested", "InstallationId", "RegistrationRequestSent",
        "UnattendedInstallationMode", "UnattendedInstallationError", "Version", "ShowLatestAvailableFiles",
        "SimsServer", "SimsDatabase", "SimsUser", "SimsPassword", "SimsPathToDBA", "SimsPathToShared",
        "SimsPathToDMS", "SimsBackupMaster", "DiscoverDatabase", "DiscoverPathToDBA", "FmsServer", "FmsDatabase",
        "FmsUser", "FmsPassword", "FmsPathToDBA",
    };
    EXPECT_EQ(allNames, Names(EnumerateSettingDescriptors("All")));

    // Categories stand together, in their order.
    const std::vector<std::string> order = {"Authentication", "Connection", "Caching",
                                            "Reporting",      "Local",      "UnattendedInstallation",
                                            "Versioning",     "VirtualDrive", "Sims"};
    std::vector<std::string> seen;
    for (const SettingDescriptor& row : table) {
        if (seen.empty() || seen.back() != row.category) seen.push_back(row.category);
    }
    EXPECT_EQ(order, seen);
    const std::size_t counts[] = {8, 18, 12, 2, 23, 4, 1, 1, 15};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(counts[i], Names(EnumerateSettingDescriptors(order[i])).size()) << order[i];
    }

    // The rows whose group or mask is not the usual one.
    std::vector<std::string> mask5, mask1, group4;
    for (const SettingDescriptor& row : table) {
        if (row.mask == 5) mask5.push_back(row.name);
        if (row.mask == 1) mask1.push_back(row.name);
        if (row.group == 4) group4.push_back(row.name);
        EXPECT_TRUE(row.mask == 7 || row.mask == 5 || row.mask == 1) << row.name;
        EXPECT_TRUE(row.group == 1 || row.group == 2 || row.group == 4) << row.name;
    }
    EXPECT_EQ((std::vector<std::string>{"User", "Password", "EncryptionKey", "EncryptionKeyHash",
                                        "EncryptionMethod", "AlternativeEncryptionKey"}),
              mask5);
    EXPECT_EQ((std::vector<std::string>{"Protocol", "IsInReserveMode", "ReserveModeMessage",
                                        "UnattendedInstallationMode"}),
              mask1);
    EXPECT_EQ((std::vector<std::string>{"IsInReserveMode", "ReserveModeMessage", "Version"}), group4);
}

TEST(SettingDescriptorsTest, PlacesAreGeneralExceptTheVirtualDriveRow) {
    const std::vector<ConfigFilePlace>& places = ConfigFilePlaces();
    ASSERT_EQ(28u, places.size());
    EXPECT_EQ("SeedingPath", places.front().setting);
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].setting, places[i].key);
        EXPECT_EQ(i + 1 == places.size() ? "VirtualDrive" : "General", places[i].section);
    }
}

TEST(SettingDescriptorsTest, LookUps) {
    ConfigFilePlace place{"untouched", "s", "k"};
    EXPECT_FALSE(FindConfigFilePlace("user", place));
    EXPECT_EQ("untouched", place.setting);
    EXPECT_FALSE(FindConfigFilePlace("PasswordPolicy", place));  // group 1 but no place

    ASSERT_TRUE(FindConfigFilePlace("ShowLatestAvailableFiles", place));
    EXPECT_EQ("VirtualDrive", place.section);
    ASSERT_TRUE(FindConfigFilePlace("User", place));
    EXPECT_EQ("General", place.section);
    EXPECT_EQ("User", place.key);

    EXPECT_EQ("Versioning", FindSettingDescriptor("Version").category);
    EXPECT_EQ(4, FindSettingDescriptor("Version").group);
    // A place without a descriptor.
    try {
        FindSettingDescriptor("SynchronizationThreadCount");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        EXPECT_STREQ("Setting \"SynchronizationThreadCount\" descriptor is not available.", e.what());
    }
}

TEST(SettingDescriptorsTest, EnumerationByCategoryAndGroup) {
    EXPECT_EQ(84u, Names(EnumerateSettingDescriptors("All")).size());
    EXPECT_EQ(84u, Names(EnumerateSettingDescriptors("")).size());
    EXPECT_TRUE(Names(EnumerateSettingDescriptors("all")).empty());
    EXPECT_TRUE(Names(EnumerateSettingDescriptors("Nothing")).empty());

    EXPECT_EQ((std::vector<std::string>{"User", "Password", "PasswordPolicy", "EncryptionKey",
                                        "EncryptionKeyHash", "EncryptionMethod", "GuiPassword",
                                        "AlternativeEncryptionKey"}),
              Names(EnumerateSettingDescriptors("Authentication")));

    std::vector<std::string> group1 = Names(EnumerateGroup1SettingDescriptors());
    ASSERT_FALSE(group1.empty());
    EXPECT_EQ("User", group1.front());
    EXPECT_EQ("ShowLatestAvailableFiles", group1.back());
    for (const std::string& name : group1) EXPECT_EQ(1, FindSettingDescriptor(name).group);

    std::vector<std::string> group2 = Names(EnumerateGroup2SettingDescriptors());
    EXPECT_EQ("EncryptionKeyHash", group2.front());
    EXPECT_EQ("FmsPathToDBA", group2.back());
    EXPECT_EQ(84u, group1.size() + group2.size() + 3);  // three rows of group 4
}

}  // namespace
