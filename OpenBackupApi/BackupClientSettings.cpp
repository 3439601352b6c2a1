// The settings side of BackupClient: the service's version and settings
// groups by category.

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/SettingsGroup.h"
#include "foundation/Logger.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

constexpr const char* kVersioningCategory = "Versioning";
constexpr const char* kVersionKey = "Version";

}  // namespace

void BackupClient::UpdateVersion() {
    BackupMessages::EnumerateSettingsRequest request;
    request.set_path(kVersioningCategory);
    const auto response = GetRemoteCall().Call(&Services::EnumerateSettings, request);
    // The first pair whose key is exactly "Version" wins.
    for (const BackupData::KeyValuePair& pair : response.pairs()) {
        if (pair.key() == kVersionKey) {
            version_ = pair.value();
            return;
        }
    }
    // The version text keeps what an earlier call found (empty before any).
    LogRecord(LoggerOrDefault(logger_), LogLevelWarning)
        << "[BackupClient] The service reported no \"" << kVersionKey << "\" setting in \"" << kVersioningCategory
        << "\".";
}

const char* BackupClient::GetVersion() { return version_.c_str(); }

SettingsGroup* BackupClient::GetSettings(const char* category, bool load) {
    RequireText(category, "BackupApi::BackupClient::GetSettings", "category");
    return new ServiceSettingsGroup(GetRemoteCall(), category, load);
}

}  // namespace BackupApi
