/*
 * Holds two fixed tables about settings and the look-ups over them. ConfigFilePlaces pairs setting
 * names with two further texts, and SettingDescriptors gives a descriptor row per name.
 * FindConfigFilePlace and FindSettingDescriptor scan a table for an exact name and take the first
 * match; on a miss the first returns false and the second throws.
 * FilteredSettingDescriptorEnumerator walks the descriptor table in order, yielding rows that
 * match a category, a group or neither, and the Enumerate functions create it with common filters.
 */
#include "config/SettingDescriptors.h"

#include "config/SettingKeys.h"
#include "foundation/Exception.h"

const std::vector<ConfigFilePlace>& ConfigFilePlaces() {
    // The table is built once on first call and never changed afterwards, so references into it
    // stay valid for the rest of the program. Every row names the same SettingKeys constant first
    // and last. The middle text is "General" in every row except ShowLatestAvailableFiles, which
    // uses SettingKeys::VirtualDrive.
    static const std::vector<ConfigFilePlace> places = {
        {SettingKeys::SeedingPath, "General", SettingKeys::SeedingPath},
        {SettingKeys::SeedingMode, "General", SettingKeys::SeedingMode},
        {SettingKeys::ManagementBasedConfiguration, "General", SettingKeys::ManagementBasedConfiguration},
        {SettingKeys::OfflineMode, "General", SettingKeys::OfflineMode},
        {SettingKeys::Protocol, "General", SettingKeys::Protocol},
        {SettingKeys::Server, "General", SettingKeys::Server},
        {SettingKeys::StatsServer, "General", SettingKeys::StatsServer},
        {SettingKeys::PackageServer, "General", SettingKeys::PackageServer},
        {SettingKeys::ReadOnlyMode, "General", SettingKeys::ReadOnlyMode},
        {SettingKeys::User, "General", SettingKeys::User},
        {SettingKeys::Password, "General", SettingKeys::Password},
        {SettingKeys::EncryptionKey, "General", SettingKeys::EncryptionKey},
        {SettingKeys::AlternativeEncryptionKey, "General", SettingKeys::AlternativeEncryptionKey},
        {SettingKeys::UseProxy, "General", SettingKeys::UseProxy},
        {SettingKeys::ProxyType, "General", SettingKeys::ProxyType},
        {SettingKeys::ProxyAddress, "General", SettingKeys::ProxyAddress},
        {SettingKeys::ProxyPort, "General", SettingKeys::ProxyPort},
        {SettingKeys::UseProxyAuthorization, "General", SettingKeys::UseProxyAuthorization},
        {SettingKeys::ProxyUsername, "General", SettingKeys::ProxyUsername},
        {SettingKeys::ProxyPassword, "General", SettingKeys::ProxyPassword},
        {SettingKeys::BackupCacheSynchronizationRequested, "General", SettingKeys::BackupCacheSynchronizationRequested},
        {SettingKeys::PathToLocalStorage, "General", SettingKeys::PathToLocalStorage},
        {SettingKeys::SslVersion, "General", SettingKeys::SslVersion},
        {SettingKeys::SynchronizationThreadCount, "General", SettingKeys::SynchronizationThreadCount},
        {SettingKeys::InteractiveConfigurationRequired, "General", SettingKeys::InteractiveConfigurationRequired},
        {SettingKeys::InstallationId, "General", SettingKeys::InstallationId},
        {SettingKeys::RegistrationRequestSent, "General", SettingKeys::RegistrationRequestSent},
        {SettingKeys::ShowLatestAvailableFiles, SettingKeys::VirtualDrive, SettingKeys::ShowLatestAvailableFiles},
    };
    return places;
}

const std::vector<SettingDescriptor>& SettingDescriptors() {
    // This table is also built once on first call and never changed. Rows are grouped by category,
    // and enumerators return them in this order, so moving a row changes the order callers see.
    // The names here are string literals, so a SettingKeys constant finds its row only if it holds
    // the same text byte for byte.
    static const std::vector<SettingDescriptor> descriptors = {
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

bool FindConfigFilePlace(const std::string& setting, ConfigFilePlace& place) {
    // A linear scan in table order. place is assigned only on a match, so on false it keeps
    // whatever the caller put there.
    for (const ConfigFilePlace& row : ConfigFilePlaces()) {
        if (row.setting == setting) {
            place = row;
            return true;
        }
    }
    return false;
}

// The result refers into the static table, so it remains valid after the call for the life of the
// program.
const SettingDescriptor& FindSettingDescriptor(const std::string& name) {
    for (const SettingDescriptor& row : SettingDescriptors()) {
        if (row.name == name) return row;
    }
    // A name with no row throws with kErrorGeneral and a message quoting the name.
    MessageStream stream(kErrorGeneral);
    stream << "Setting \"" << name << "\" descriptor is not available.";
    ThrowWithCode(stream);
}

// Filters by category only; group_ keeps its member default.
FilteredSettingDescriptorEnumerator::FilteredSettingDescriptorEnumerator(std::string category)
    : category_(std::move(category)) {}

// Filters by group only; category_ stays empty, which Next treats as any category.
FilteredSettingDescriptorEnumerator::FilteredSettingDescriptorEnumerator(int group) : group_(group) {}

bool FilteredSettingDescriptorEnumerator::Next(SettingDescriptor& descriptor) {
    const std::vector<SettingDescriptor>& table = SettingDescriptors();
    // position_ moves past every row examined, the yielded one included, so the next call resumes
    // after it. Once the table is exhausted, every further call returns false. descriptor is
    // written only when true is returned.
    while (position_ < table.size()) {
        const SettingDescriptor& row = table[position_++];
        // An empty category_ matches every category and a group_ of 0 matches every group. When
        // both are set, a row must match both.
        if (!category_.empty() && row.category != category_) continue;
        if (group_ != 0 && row.group != group_) continue;
        descriptor = row;
        return true;
    }
    return false;
}

std::shared_ptr<SettingDescriptorEnumerator> EnumerateSettingDescriptors(const std::string& category) {
    // "All" and "" both enumerate every row; a category that no row has yields nothing.
    return std::make_shared<FilteredSettingDescriptorEnumerator>(category == "All" ? std::string() : category);
}

std::shared_ptr<SettingDescriptorEnumerator> EnumerateGroup1SettingDescriptors() {
    // Yields only rows whose group is 1, in table order.
    return std::make_shared<FilteredSettingDescriptorEnumerator>(1);
}

std::shared_ptr<SettingDescriptorEnumerator> EnumerateGroup2SettingDescriptors() {
    // Yields only rows whose group is 2, in table order.
    return std::make_shared<FilteredSettingDescriptorEnumerator>(2);
}
