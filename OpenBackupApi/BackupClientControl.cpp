// The status, progress and control operations of BackupClient: each one
// request of the service through the client's RemoteCall.

#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/BackupProgress.h"
#include "OpenBackupApi/model/NameTables.h"
#include "OpenBackupApi/model/ServiceStatus.h"
#include "Services.pb.h"
#include "foundation/NotImplementedException.h"

namespace BackupApi {

using BackupServices::CommunicationService;

// Every failure becomes a code instead of a throw. RequireText runs inside the try, so a null
// argument returns InvalidArgumentException's code without a request being sent.
int BackupClient::Authorize(const char* user, const char* password, std::int64_t sessionCreationTime,
                            const char* sessionId) {
    static const char kOperation[] = "BackupApi::BackupClient::Authorize";
    try {
        BackupMessages::AuthorizeRequest request;
        request.set_user(RequireText(user, kOperation, "user"));
        request.set_password(RequireText(password, kOperation, "password"));
        request.set_role(1);
        request.set_sessioncreationtime(sessionCreationTime);
        request.set_sessionuuid(RequireText(sessionId, kOperation, "sessionId"));
        // The reply is discarded: success means only that Call returned without throwing.
        GetRemoteCall().Call(&CommunicationService::Authorize, request);
        return 0;
    } catch (const BackupClientException& e) {
        return e.GetCode();
    } catch (const InvalidArgumentException& e) {
        return e.GetCode();
    } catch (...) {
        return kErrorUnexpected;
    }
}

ServiceStatusInterface* BackupClient::GetStatus() {
    const auto response = GetRemoteCall().Call(&CommunicationService::GetStatus);
    return new ServiceStatus(response);
}

// The result is never false: a failing call throws, and that happens before FillBackupProgress
// touches the caller's record.
bool BackupClient::GetBackupProgress(BackupProgress& progress) {
    const auto response = GetRemoteCall().Call(&CommunicationService::GetBackupProgress);
    FillBackupProgress(response, progress);
    return true;
}

void BackupClient::StartBackup(int pluginId) {
    BackupMessages::StartBackupRequest request;
    // The service receives the plug-in's name as PluginName gives it, not the numeric id.
    request.set_plugin(PluginName(pluginId));
    GetRemoteCall().Call(&CommunicationService::StartBackup, request);
}

void BackupClient::StartRestore(int pluginId, std::int64_t time, const std::string& restoreTo,
                                int existingFilePolicy, bool notImplemented) {
    static const char kOperation[] = "BackupApi::BackupClient::StartRestore";
    // This check comes before every other step, so with notImplemented set no argument is
    // validated and no request is built.
    if (notImplemented) throw NotImplementedException(kOperation);
    BackupMessages::StartRestoreRequest request;
    request.set_plugin(PluginName(pluginId));
    request.set_time(time);
    // restoreTo is a std::string, so it has no null check and an empty path is sent as empty.
    request.set_restoreto(restoreTo);
    // The generated setter accepts only the enumeration's values.
    request.set_existingfilepolicy(static_cast<BackupMessages::StartRestoreRequest_ExistingFilePolicy>(
        RequireValidEnum(BackupMessages::StartRestoreRequest_ExistingFilePolicy_IsValid(existingFilePolicy),
                         existingFilePolicy, kOperation, "existingFilePolicy")));
    // This is reached only after RequireValidEnum accepted the policy; a value outside the
    // enumeration throws before anything is sent.
    GetRemoteCall().Call(&CommunicationService::StartRestore, request);
}

void BackupClient::StartRestoreTo(const char* path, std::int64_t time, bool addSuffix) {
    BackupMessages::StartRestoreToRequest request;
    // A null path throws before time and addSuffix are set, so nothing is sent.
    request.set_path(RequireText(path, "BackupApi::BackupClient::StartRestoreTo", "path"));
    request.set_time(time);
    request.set_addsuffix(addSuffix);
    GetRemoteCall().Call(&CommunicationService::StartRestoreTo, request);
}

void BackupClient::StartScheduledBackup(int schedulingItemId) {
    BackupMessages::StartScheduledBackupRequest request;
    // The id is sent as given, with no range check on this side.
    request.set_schedulingitemid(schedulingItemId);
    GetRemoteCall().Call(&CommunicationService::StartScheduledBackup, request);
}

// This request carries no fields, so the Call overload without a request message is used, as for
// Shutdown below.
void BackupClient::CancelOperation() { GetRemoteCall().Call(&CommunicationService::CancelOperation); }

void BackupClient::Shutdown() { GetRemoteCall().Call(&CommunicationService::Shutdown); }

void BackupClient::TakeControl() {
    BackupMessages::TakeControlRequest request;
    // The flag is always true: this method only takes control and offers no way to give it back.
    request.set_control(true);
    GetRemoteCall().Call(&CommunicationService::TakeControl, request);
}

void BackupClient::ForceCleaning(const std::string& plugin, const std::string& operatorName) {
    BackupMessages::ForceCleaningRequest request;
    // Both strings are copied unchecked; empty ones are sent as empty.
    request.set_plugin(plugin);
    request.set_operatorname(operatorName);
    const auto response = GetRemoteCall().Call(&CommunicationService::ForceCleaning, request);
}

void BackupClient::SetEncryptionKey(const char* key, bool force, bool reinitialize) {
    BackupMessages::SetEncryptionKeyRequest request;
    // A null key throws before the force and reinitialize flags are set, so no request is sent.
    request.set_key(RequireText(key, "BackupApi::BackupClient::SetEncryptionKey", "key"));
    request.set_force(force);
    request.set_reinitialize(reinitialize);
    GetRemoteCall().Call(&CommunicationService::SetEncryptionKey, request);
}

}  // namespace BackupApi
