/*
 * Builds SimsSettingsRecord values, either empty or by copying every field of a settings message,
 * and supplies the null check that all the text setters share.
 */
#include "OpenBackupApi/model/SimsSettingsRecord.h"

#include "Data.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {

SimsSettingsRecord::SimsSettingsRecord() = default;

SimsSettingsRecord::SimsSettingsRecord(const BackupData::SimsSettings& message)
    : simsUser_(message.simsuser()),
      simsPassword_(message.simspassword()),
      simsServer_(message.simsserver()),
      simsDatabase_(message.simsdatabase()),
      simsPathToDba_(message.simspathtodba()),
      simsPathToSharedDirectory_(message.simspathtoshareddirectory()),
      simsPathToDms_(message.simspathtodms()),
      simsDiscover_(message.simsdiscover()),
      simsPathToDiscover_(message.simspathtodiscover()),
      fmsUser_(message.fmsuser()),
      fmsPassword_(message.fmspassword()),
      fmsServer_(message.fmsserver()),
      fmsDatabase_(message.fmsdatabase()),
      fmsPathToDba_(message.fmspathtodba()),
      simsBackupMaster_(message.simsbackupmaster()) {}

SimsSettingsRecord::~SimsSettingsRecord() = default;

const char* SimsSettingsRecord::Checked(const char* value, const char* setter) {
    // The operation name is built on each call; for example, SetFmsUser gives
    // BackupApi::SimsSettingsRecord::SetFmsUser. The temporary string lives for the whole
    // RequireText call.
    return RequireText(value, (std::string("BackupApi::SimsSettingsRecord::") + setter).c_str(), "value");
}

}  // namespace BackupApi
