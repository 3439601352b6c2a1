/*
 * Moves the SIMS and FMS settings between the service and records. Get makes one GetSimsSettings
 * call and wraps the reply's settings in a new SimsSettingsRecord. Set copies a record into a
 * request with FillSettings and makes one SetSimsSettings call. FillSettings checks each text as
 * it copies it, so a null getter result stops Set before the call is made.
 */
#include "OpenBackupApi/model/SimsSettings.h"

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

// All fifteen fields, the two optional paths too (an empty text is sent as
// an empty text).
void FillSettings(const SimsSettingsRecordInterface& record, BackupData::SimsSettings* message) {
    // Each check reports this operation name plus the field name, so a null text is blamed on Set
    // and the offending field.
    static const char kOperation[] = "BackupApi::SimsSettings::Set";
    message->set_simsuser(RequireText(record.GetSimsUser(), kOperation, "SimsUser"));
    message->set_simspassword(RequireText(record.GetSimsPassword(), kOperation, "SimsPassword"));
    message->set_simsserver(RequireText(record.GetSimsServer(), kOperation, "SimsServer"));
    message->set_simsdatabase(RequireText(record.GetSimsDatabase(), kOperation, "SimsDatabase"));
    message->set_simspathtodba(RequireText(record.GetSimsPathToDba(), kOperation, "SimsPathToDba"));
    message->set_simspathtoshareddirectory(
        RequireText(record.GetSimsPathToSharedDirectory(), kOperation, "SimsPathToSharedDirectory"));
    message->set_simspathtodms(RequireText(record.GetSimsPathToDms(), kOperation, "SimsPathToDms"));
    message->set_simsdiscover(RequireText(record.GetSimsDiscover(), kOperation, "SimsDiscover"));
    message->set_simspathtodiscover(RequireText(record.GetSimsPathToDiscover(), kOperation, "SimsPathToDiscover"));
    message->set_fmsuser(RequireText(record.GetFmsUser(), kOperation, "FmsUser"));
    message->set_fmspassword(RequireText(record.GetFmsPassword(), kOperation, "FmsPassword"));
    message->set_fmsserver(RequireText(record.GetFmsServer(), kOperation, "FmsServer"));
    message->set_fmsdatabase(RequireText(record.GetFmsDatabase(), kOperation, "FmsDatabase"));
    message->set_fmspathtodba(RequireText(record.GetFmsPathToDba(), kOperation, "FmsPathToDba"));
    // The flag is a bool and needs no null check.
    message->set_simsbackupmaster(record.GetSimsBackupMaster());
}

}  // namespace

SimsSettings::SimsSettings(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

SimsSettings::~SimsSettings() = default;

SimsSettingsRecordInterface* SimsSettings::Get() {
    const auto response = remoteCall_.Call(&Services::GetSimsSettings);
    // The record copies each field of the reply's settings, so it stays valid after the local
    // response is gone.
    return new SimsSettingsRecord(response.settings());
}

void SimsSettings::Set(const SimsSettingsRecordInterface& settings) {
    BackupMessages::SetSimsSettingsRequest request;
    FillSettings(settings, request.mutable_settings());
    remoteCall_.Call(&Services::SetSimsSettings, request);
}

}  // namespace BackupApi
