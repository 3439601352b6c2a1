#pragma once
// ScriptList: the client's manager of the service's scripts (ScriptInfo.h),
// which the service runs before or after a backup. It adds, modifies,
// removes and lists scripts and has the service run one as a test. Every
// operation is exactly one call of the service; nothing is kept locally.
//
// Ownership: the client makes the manager on the first GetScripts, returns
// the same object on every later call and deletes it with itself; the caller
// never deletes it. The manager copies the client's RemoteCall and must not
// be used after the client is gone. Enumerators (std::unique_ptr, the
// caller's) and records hold no link to the manager and may outlive it. One
// thread at a time, that of the client.
//
// Failures: whatever the remote call raises passes unchanged
// (BackupClientException: 400 unreachable, 102 protocol, else the service's
// own code); a failed Enumerate makes no enumerator. TestScript also throws
// BackupClientException for a test that ran and failed (below). Script
// credentials travel as the contract's plain field and are never logged.

#include <cstdint>
#include <memory>
#include <string>

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/RecordEnumerator.h"
#include "OpenBackupApi/model/ScriptInfo.h"

namespace BackupApi {

// Takes the scripts of one enumeration in reply order.
class ScriptEnumerator : public RecordEnumeratorInterface<ScriptInfo> {};

class ScriptList {
public:
    // Sends the whole record, its id included, and returns the id the
    // service answers; the record is not changed.
    virtual std::int32_t Add(const ScriptInfo& script) = 0;
    // Changes the script whose id the record holds.
    virtual void Modify(const ScriptInfo& script) = 0;
    virtual void Remove(std::int32_t scriptId) = 0;
    // The service's scripts as they are now; an optional field the service
    // left out reads as "", 0 or false.
    virtual std::unique_ptr<ScriptEnumerator> Enumerate() = 0;
    // Has the service run the script. A non-zero error code in the answer
    // (negative ones included) throws BackupClientException with that code
    // and exactly the answer's error message, and `output` is left as it
    // was; otherwise `output` gets the script's output.
    virtual void TestScript(std::int32_t scriptId, std::string& output) = 0;
    virtual ~ScriptList() {}
};

// The manager backed by the service.
class ServiceScriptList : public ScriptList {
public:
    explicit ServiceScriptList(const RemoteCall& remoteCall);
    ServiceScriptList(const ServiceScriptList&) = delete;
    ServiceScriptList& operator=(const ServiceScriptList&) = delete;
    ~ServiceScriptList() override;

    std::int32_t Add(const ScriptInfo& script) override;
    void Modify(const ScriptInfo& script) override;
    void Remove(std::int32_t scriptId) override;
    std::unique_ptr<ScriptEnumerator> Enumerate() override;
    void TestScript(std::int32_t scriptId, std::string& output) override;

private:
    RemoteCall remoteCall_;
};

}  // namespace BackupApi
