#pragma once
// The client stub through which every remote call of a BackupClient travels:
// the generated CommunicationService stub with three methods overridden.
//  - Authorize with a request and a response logs in and, on success,
//    remembers the user and password; with either missing it logs in again
//    from the remembered pair (only user and password present), repeating
//    once after a transport failure. RemoteCall uses this on service error
//    401.
//  - SaveSettings, on success, remembers the last "User" and "Password"
//    values it carried (keys compared exactly).
//  - TakeControl without its request or its response raises
//    BackupClientException 402 with an empty message and sends nothing.
//
// The stub does not own its channel (the client does). The credentials live
// in memory only, as long as the stub. One thread at a time, no lock.

#include <string>

#include "Services.pb.h"

namespace BackupApi {

class AuthorizingStub : public BackupServices::CommunicationService_Stub {
public:
    explicit AuthorizingStub(google::protobuf::RpcChannel* channel);
    AuthorizingStub(const AuthorizingStub&) = delete;
    AuthorizingStub& operator=(const AuthorizingStub&) = delete;
    ~AuthorizingStub() override;

    void SaveSettings(google::protobuf::RpcController* controller, const BackupMessages::SaveSettingsRequest* request,
                      BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) override;
    void Authorize(google::protobuf::RpcController* controller, const BackupMessages::AuthorizeRequest* request,
                   BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) override;
    void TakeControl(google::protobuf::RpcController* controller, const BackupMessages::TakeControlRequest* request,
                     BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) override;

private:
    std::string user_;
    std::string password_;
};

}  // namespace BackupApi
