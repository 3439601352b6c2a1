/*
 * Implements the MS SQL server manager over RemoteCall. The delta-restore flag goes through the
 * generic settings calls, while listing and modifying servers use their own service calls and
 * convert records with FromMessage and ToMessage. Items are MsSqlServerItem values that keep their
 * own copy of one MsSqlServerInfo; their text setters reject null through RequireText and change
 * only that copy.
 */
#include "OpenBackupApi/model/MsSqlServers.h"

#include "Messages.pb.h"
#include "Services.pb.h"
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

// Reads the whole "Local" settings category and scans its pairs for the key; with no matching
// pair, or an empty reply, the flag is false.
bool ServiceMsSqlServers::GetDeltaRestore() {
    BackupMessages::EnumerateSettingsRequest request;
    request.set_path(kDeltaRestoreCategory);
    const auto response = remoteCall_.Call(&Services::EnumerateSettings, request);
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
    // Writing "1" or "0" keeps the value in the form GetDeltaRestore tests, where any text other
    // than "1" reads as false.
    pair->set_value(deltaRestore ? "1" : "0");
    remoteCall_.Call(&Services::SaveSettings, request);
}

Iterator<MsSqlServer>* ServiceMsSqlServers::EnumerateServers() {
    const auto response = remoteCall_.Call(&Services::EnumerateMsSqlServers);
    // Each reply record is converted into a fresh MsSqlServerInfo and wrapped in a new item owned
    // by the iterator.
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
    // All three texts are checked before the request is built, so a null argument throws with
    // nothing sent and no item made.
    server.name = RequireText(name, kOperation, "name");
    server.credentials = MsSqlCredentials(RequireText(user, kOperation, "user"),
                                          RequireText(password, kOperation, "password"), windowsAuthentication);
    BackupMessages::ModifyMsSqlServerRequest request;
    ToMessage(server, request.mutable_server());
    remoteCall_.Call(&Services::ModifyMsSqlServer, request);
    return new MsSqlServerItem(server);
}

}  // namespace BackupApi
