/*
 * Implements the share manager as thin wrappers: each builds one request, makes one remote call
 * and turns the reply into a value. Add and Modify both fill the request's share with ToMessage.
 * Enumerate turns the reply's shares into a new enumerator, and Check reads only the reply's
 * available flag.
 */
#include "OpenBackupApi/model/ShareList.h"

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/model/RecordEnumerator.h"

namespace BackupApi {

using Services = BackupServices::CommunicationService;

ServiceShareList::ServiceShareList(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ServiceShareList::~ServiceShareList() = default;

void ServiceShareList::Add(const NetworkShareInfo& share) {
    BackupMessages::AddShareRequest request;
    ToMessage(share, request.mutable_share());
    remoteCall_.Call(&Services::AddShare, request);
}

void ServiceShareList::Remove(const std::string& path) {
    BackupMessages::RemoveShareRequest request;
    request.set_path(path);
    remoteCall_.Call(&Services::RemoveShare, request);
}

void ServiceShareList::Modify(const std::string& oldPath, const NetworkShareInfo& share) {
    BackupMessages::ModifyShareRequest request;
    // oldPath picks the share to replace; the record's own path is sent separately in the share.
    request.set_oldpath(oldPath);
    ToMessage(share, request.mutable_share());
    remoteCall_.Call(&Services::ModifyShare, request);
}

std::unique_ptr<NetworkShareEnumerator> ServiceShareList::Enumerate() {
    // EnumerateShares takes no request message; the whole list comes back in this one reply.
    const auto response = remoteCall_.Call(&Services::EnumerateShares);
    return MakeRecordEnumerator<NetworkShareEnumerator, NetworkShareInfo>(response.shares());
}

ShareCheckResult ServiceShareList::Check(const std::string& path) {
    BackupMessages::CheckShareRequest request;
    request.set_path(path);
    const auto response = remoteCall_.Call(&Services::CheckShare, request);
    ShareCheckResult result;
    result.available = response.available();
    return result;
}

}  // namespace BackupApi
