#pragma once
// The wizard build that matches the installed client: clients older than
// 12.1.1.12243 need "Tamberlo11.exe", every later one "Tamberlo.exe". Both
// builds lie in the launcher's own folder.

#include <string>

namespace BackupApi {
class SettingsGroup;
}  // namespace BackupApi

namespace Launcher {

constexpr char kVersionThreshold[] = "12.1.1.12243";
constexpr char kOlderClientWizard[] = "Tamberlo11.exe";
constexpr char kWizard[] = "Tamberlo.exe";

// The settings category and key that hold the client's version.
constexpr char kVersionCategory[] = "All";
constexpr char kVersionKey[] = "Version";

// The client's version text: the group's "Version" value. A group without
// that key (a service that does not report its version) gives the empty
// text, which counts as an old client, and a Warning line says so. Makes no
// remote call.
std::string ReadClientVersion(BackupApi::SettingsGroup& group);

// The file name of the wizard build for a client version text. A text that
// does not read as a version (neither of its first two numbers above 0, the
// empty text among them) counts as older than the threshold. Never throws.
std::string ChooseWizardBuild(const std::string& versionText);

}  // namespace Launcher
