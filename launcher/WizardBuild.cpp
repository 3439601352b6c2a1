/*
 * Reads the client's version text from a settings group and maps it to a wizard file name,
 * comparing it as a version number with the threshold.
 */
#include "launcher/WizardBuild.h"

#include "OpenBackupApi/model/SettingsGroup.h"
#include "foundation/Logger.h"
#include "foundation/VersionNumber.h"

namespace Launcher {

std::string ReadClientVersion(BackupApi::SettingsGroup& group) {
    const char* version = group.GetValue(kVersionKey);
    if (version == nullptr) {
        MakeLogRecord(LogLevelWarning) << "The backup service reports no \"" << kVersionKey
                                       << "\" setting; the client counts as older than " << kVersionThreshold;
        return std::string();
    }
    // Copied into the returned string, so the result does not depend on the group afterwards.
    return version;
}

std::string ChooseWizardBuild(const std::string& versionText) {
    // A text that does not parse leaves `installed` at 0.0.0.0: older.
    VersionNumber installed;
    VersionNumber::Parse(versionText, installed);
    VersionNumber threshold;
    VersionNumber::Parse(kVersionThreshold, threshold);
    // For example, "12.1.1.12242" is below the threshold and gives Tamberlo11.exe, while the
    // threshold itself gives Tamberlo.exe.
    return installed < threshold ? kOlderClientWizard : kWizard;
}

}  // namespace Launcher
