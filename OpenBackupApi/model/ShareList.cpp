#include "OpenBackupApi/model/ShareList.h"

#include "Messages.pb.h"
#include "OpenBackupApi/model/RecordEnumerator.h"

namespace BackupApi {

using Services = BackupServices::CommunicationService;

ServiceShareList::ServiceShareList(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ServiceShareList::~ServiceShareList() = default;

void ServiceShareList::Add(const NetworkShareInfo& share) {
    BackupMessages::AddShareRequest request;
    ToMessage(share, request.mutable_share());
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::AddShare, &request, &response);
}

void ServiceShareList::Remove(const std::string& path) {
    BackupMessages::RemoveShareRequest request;
    request.set_path(path);
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::RemoveShare, &request, &response);
}

void ServiceShareList::Modify(const std::string& oldPath, const NetworkShareInfo& share) {
    BackupMessages::ModifyShareRequest request;
    request.set_oldpath(oldPath);
    ToMessage(share, request.mutable_share());
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::ModifyShare, &request, &response);
}

std::unique_ptr<NetworkShareEnumerator> ServiceShareList::Enumerate() {
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateSharesResponse response;
    remoteCall_.CallMethod(&Services::EnumerateShares, &request, &response);
    return MakeRecordEnumerator<NetworkShareEnumerator, NetworkShareInfo>(response.shares());
}

ShareCheckResult ServiceShareList::Check(const std::string& path) {
    BackupMessages::CheckShareRequest request;
    request.set_path(path);
    BackupMessages::CheckShareResponse response;
    remoteCall_.CallMethod(&Services::CheckShare, &request, &response);
    ShareCheckResult result;
    result.available = response.available();
    return result;
}

}  // namespace BackupApi
