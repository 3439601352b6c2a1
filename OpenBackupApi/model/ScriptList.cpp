#include "OpenBackupApi/model/ScriptList.h"

#include "Messages.pb.h"
#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/RecordEnumerator.h"

namespace BackupApi {

using Services = BackupServices::CommunicationService;

ServiceScriptList::ServiceScriptList(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ServiceScriptList::~ServiceScriptList() = default;

std::int32_t ServiceScriptList::Add(const ScriptInfo& script) {
    BackupMessages::AddScriptRequest request;
    ToMessage(script, request.mutable_script());
    BackupMessages::AddScriptResponse response;
    remoteCall_.CallMethod(&Services::AddScript, &request, &response);
    return response.script_id();
}

void ServiceScriptList::Modify(const ScriptInfo& script) {
    BackupMessages::ModifyScriptRequest request;
    ToMessage(script, request.mutable_script());
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::ModifyScript, &request, &response);
}

void ServiceScriptList::Remove(std::int32_t scriptId) {
    BackupMessages::RemoveScriptRequest request;
    request.set_script_id(scriptId);
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::RemoveScript, &request, &response);
}

std::unique_ptr<ScriptEnumerator> ServiceScriptList::Enumerate() {
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateScriptsResponse response;
    remoteCall_.CallMethod(&Services::EnumerateScripts, &request, &response);
    return MakeRecordEnumerator<ScriptEnumerator, ScriptInfo>(response.script());
}

void ServiceScriptList::TestScript(std::int32_t scriptId, std::string& output) {
    BackupMessages::TestScriptRequest request;
    request.set_script_id(scriptId);
    BackupMessages::TestScriptResponse response;
    remoteCall_.CallMethod(&Services::TestScript, &request, &response);
    // The call itself succeeded (and was logged as such); a failed test is
    // reported with the service's code and text, and no line of its own.
    if (response.error_code() != 0) throw BackupClientException(response.error_message(), response.error_code());
    output = response.output();
}

}  // namespace BackupApi
