#include "seedload/ClientVersion.h"

#include "OpenBackupApi/IBackupClient.h"
#include "OpenBackupApi/model/SettingsGroup.h"
#include "foundation/Logger.h"
#include "foundation/VersionNumber.h"

#include <memory>

namespace {

// Where the service keeps the client's version.
const char kVersionCategory[] = "All";
const char kVersionKey[] = "Version";

}  // namespace

bool IsOldClientVersion(const std::string& versionText) {
    // A text that does not parse leaves 0.0.0.0: old. Whether the parse
    // succeeded does not matter beyond that.
    VersionNumber version;
    VersionNumber::Parse(versionText, version);
    VersionNumber firstSeedingVersion;
    VersionNumber::Parse(kFirstSeedingVersion, firstSeedingVersion);
    return version < firstSeedingVersion;
}

bool IsOldClient(BackupApi::IBackupClient& client) {
    std::string versionText;
    {
        // The group holds the client's stub: it goes before the caller may
        // let the client go.
        const std::unique_ptr<BackupApi::SettingsGroup> group(client.GetSettings(kVersionCategory, true));
        const char* value = group->GetValue(kVersionKey);
        if (value == nullptr) {
            MakeLogRecord(LogLevelWarning) << "The backup service reports no version; the client counts as older than "
                                           << kFirstSeedingVersion;
            return true;
        }
        versionText = value;
    }
    return IsOldClientVersion(versionText);
}
