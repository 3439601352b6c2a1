/*
 * Passes every call on to the generated stub and changes only three. Authorize and SaveSettings
 * keep the user and password they sent. Authorize without a request or a response replays that
 * pair as a fresh login. TakeControl refuses such a call outright.
 */
#include "OpenBackupApi/AuthorizingStub.h"

#include "CommunicationObsolete/RpcExceptions.h"
#include "OpenBackupApi/BackupClientException.h"
#include "Services.pb.h"

namespace BackupApi {

AuthorizingStub::AuthorizingStub(google::protobuf::RpcChannel* channel)
    : BackupServices::CommunicationService_Stub(channel) {}

AuthorizingStub::~AuthorizingStub() = default;

void AuthorizingStub::Authorize(google::protobuf::RpcController* controller,
                                const BackupMessages::AuthorizeRequest* request,
                                BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) {
    if (request != nullptr && response != nullptr) {
        CommunicationService_Stub::Authorize(controller, request, response, done);
        // Stored only after the call returns, so a login that throws keeps the previous pair.
        user_ = request->user();
        password_ = request->password();
        return;
    }
    // Log in again from the cache: user and password present (also when
    // empty); role, creation time and session id absent.
    BackupMessages::AuthorizeRequest again;
    again.set_user(user_);
    again.set_password(password_);
    BackupMessages::EmptyResponse empty;
    try {
        // A second transport failure, or any other exception on either attempt, passes to the
        // caller.
        CommunicationService_Stub::Authorize(controller, &again, &empty, done);
    } catch (const RpcTransportError&) {
        // The connection may have dropped just before: the channel
        // reconnects on the second attempt.
        CommunicationService_Stub::Authorize(controller, &again, &empty, done);
    }
}

void AuthorizingStub::SaveSettings(google::protobuf::RpcController* controller,
                                   const BackupMessages::SaveSettingsRequest* request,
                                   BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) {
    CommunicationService_Stub::SaveSettings(controller, request, response, done);
    // Scanned after the call, so a save that throws changes nothing; with a key given twice, the
    // last value wins.
    for (const BackupData::KeyValuePair& pair : request->pairs()) {
        if (pair.key() == "User") {
            user_ = pair.value();
        } else if (pair.key() == "Password") {
            password_ = pair.value();
        }
    }
}

void AuthorizingStub::TakeControl(google::protobuf::RpcController* controller,
                                  const BackupMessages::TakeControlRequest* request,
                                  BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) {
    // Checked before anything is sent on the channel.
    if (request == nullptr || response == nullptr) throw BackupClientException(kErrorControlIntercepted);
    CommunicationService_Stub::TakeControl(controller, request, response, done);
}

}  // namespace BackupApi
