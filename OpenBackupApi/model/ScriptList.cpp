/*
 * Turns each script operation into exactly one request through the copied RemoteCall; requests are
 * filled from a ScriptInfo by ToMessage, and only Add, Enumerate and TestScript read the reply. A
 * failing call throws before any reply field is read.
 */
#include "OpenBackupApi/model/ScriptList.h"

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/RecordEnumerator.h"

namespace BackupApi {

using Services = BackupServices::CommunicationService;

ServiceScriptList::ServiceScriptList(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ServiceScriptList::~ServiceScriptList() = default;

std::int32_t ServiceScriptList::Add(const ScriptInfo& script) {
    BackupMessages::AddScriptRequest request;
    ToMessage(script, request.mutable_script());
    const auto response = remoteCall_.Call(&Services::AddScript, request);
    return response.script_id();
}

void ServiceScriptList::Modify(const ScriptInfo& script) {
    BackupMessages::ModifyScriptRequest request;
    ToMessage(script, request.mutable_script());
    // The reply is unused; success means the call returned without throwing.
    remoteCall_.Call(&Services::ModifyScript, request);
}

void ServiceScriptList::Remove(std::int32_t scriptId) {
    BackupMessages::RemoveScriptRequest request;
    request.set_script_id(scriptId);
    remoteCall_.Call(&Services::RemoveScript, request);
}

std::unique_ptr<ScriptEnumerator> ServiceScriptList::Enumerate() {
    const auto response = remoteCall_.Call(&Services::EnumerateScripts);
    // The enumerator is made from the reply's script field only after the call has returned.
    return MakeRecordEnumerator<ScriptEnumerator, ScriptInfo>(response.script());
}

void ServiceScriptList::TestScript(std::int32_t scriptId, std::string& output) {
    BackupMessages::TestScriptRequest request;
    request.set_script_id(scriptId);
    const auto response = remoteCall_.Call(&Services::TestScript, request);
    // The call itself succeeded (and was logged as such); a failed test is
    // reported with the service's code and text, and no line of its own.
    if (response.error_code() != 0) throw BackupClientException(response.error_message(), response.error_code());
    // Reached only with error code 0; the output replaces whatever the string held.
    output = response.output();
}

}  // namespace BackupApi
