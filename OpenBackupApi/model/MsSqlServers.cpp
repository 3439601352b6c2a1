#include "OpenBackupApi/model/MsSqlServers.h"

#include "Messages.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/model/IteratorOf.h"
#include "OpenBackupApi/model/RecordConverters.h"

namespace BackupApi {
namespace {

using Services = BackupServices::CommunicationService;

const char kDeltaRestoreCategory[] = "Local";
const char kDeltaRestoreKey[] = "MsSqlDeltaRestore";

}  // namespace

MsSqlServerItem::~MsSqlServerItem() = default;

void MsSqlServerItem::SetName(const char* name) {
    server_.name = RequireText(name, "BackupApi::MsSqlServer::SetName", "name");
}

void MsSqlServerItem::SetUser(const char* user) {
    server_.credentials.user = RequireText(user, "BackupApi::MsSqlServer::SetUser", "user");
}

void MsSqlServerItem::SetPassword(const char* password) {
    server_.credentials.password = RequireText(password, "BackupApi::MsSqlServer::SetPassword", "password");
}

ServiceMsSqlServers::ServiceMsSqlServers(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

ServiceMsSqlServers::~ServiceMsSqlServers() = default;

bool ServiceMsSqlServers::GetDeltaRestore() {
    BackupMessages::EnumerateSettingsRequest request;
    request.set_path(kDeltaRestoreCategory);
    BackupMessages::EnumerateSettingsResponse response;
    remoteCall_.CallMethod(&Services::EnumerateSettings, &request, &response);
    // The first pair of the key decides; only exactly "1" is true.
    for (const BackupData::KeyValuePair& pair : response.pairs()) {
        if (pair.key() == kDeltaRestoreKey) return pair.value() == "1";
    }
    return false;
}

void ServiceMsSqlServers::SetDeltaRestore(bool deltaRestore) {
    BackupMessages::SaveSettingsRequest request;
    BackupData::KeyValuePair* pair = request.add_pairs();
    pair->set_key(kDeltaRestoreKey);
    pair->set_value(deltaRestore ? "1" : "0");
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::SaveSettings, &request, &response);
}

Iterator<MsSqlServer>* ServiceMsSqlServers::EnumerateServers() {
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateMsSqlServersResponse response;
    remoteCall_.CallMethod(&Services::EnumerateMsSqlServers, &request, &response);
    return OwningIteratorOf<MsSqlServer>(response.servers(), [](const BackupData::MsSqlServer& message) {
        MsSqlServerInfo server;
        FromMessage(message, server);
        return new MsSqlServerItem(server);
    });
}

MsSqlServer* ServiceMsSqlServers::ModifyServer(const char* name, const char* user, const char* password,
                                               bool windowsAuthentication) {
    static const char kOperation[] = "BackupApi::MsSqlServers::ModifyServer";
    MsSqlServerInfo server;
    server.name = RequireText(name, kOperation, "name");
    server.credentials = MsSqlCredentials(RequireText(user, kOperation, "user"),
                                          RequireText(password, kOperation, "password"), windowsAuthentication);
    BackupMessages::ModifyMsSqlServerRequest request;
    ToMessage(server, request.mutable_server());
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::ModifyMsSqlServer, &request, &response);
    return new MsSqlServerItem(server);
}

}  // namespace BackupApi
