// The connection checks and tests of BackupClient, its remaining service
// questions (Exchange, dashboard, bandwidth throttling, local cache, the
// selection state of a path) and the factories of the area objects (the
// schedule records among them): each remote operation is one request of the
// service through the client's RemoteCall; the factories send nothing.

#include "OpenBackupApi/ArgumentChecks.h"
#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/ArchivingScheduleRecords.h"
#include "OpenBackupApi/model/BandwidthSchedule.h"
#include "OpenBackupApi/model/ConnectionCheckResult.h"
#include "OpenBackupApi/model/ConnectionTestResult.h"
#include "OpenBackupApi/model/FilterSet.h"
#include "OpenBackupApi/model/LocalCacheInfo.h"
#include "OpenBackupApi/model/MsSqlServers.h"
#include "OpenBackupApi/model/MySqlServers.h"
#include "OpenBackupApi/model/OracleServers.h"
#include "OpenBackupApi/model/ScheduleRecords.h"
#include "OpenBackupApi/model/ScriptList.h"
#include "OpenBackupApi/model/ShareList.h"
#include "OpenBackupApi/model/SimsSettings.h"
#include "OpenBackupApi/model/VMWareServers.h"
#include "Services.pb.h"

namespace BackupApi {
namespace {

using BackupServices::CommunicationService;

// The client-owned area object held in `owner`: made on the first call (of
// class Concrete, on the client's RemoteCall) and returned again on every
// later one. When it cannot be made the failure passes on and `owner` stays
// empty, so the next call tries again.
template <class Concrete, class Owner>
typename Owner::element_type* CachedArea(Owner& owner, BackupClient& client) {
    if (!owner) {
        const RemoteCall remoteCall = client.GetRemoteCall();
        owner = std::make_unique<Concrete>(remoteCall);
    }
    return owner.get();
}

}  // namespace

ManagementConnectionCheckResultInterface* BackupClient::CheckManagementConnection(
    const char* userName, const char* password, int proxyType, const char* proxyServer, int proxyPort,
    const char* proxyUser, const char* proxyPassword, const char* encryptionKey) {
    static const char kOperation[] = "BackupApi::BackupClient::CheckManagementConnection";
    // All eight fields are sent, in argument order.
    BackupMessages::CheckServerConnectionRequest request;
    request.set_username(RequireText(userName, kOperation, "userName"));
    request.set_password(RequireText(password, kOperation, "password"));
    request.set_proxytype(proxyType);
    request.set_proxyservername(RequireText(proxyServer, kOperation, "proxyServer"));
    request.set_proxyport(proxyPort);
    request.set_proxyusername(RequireText(proxyUser, kOperation, "proxyUser"));
    request.set_proxypassword(RequireText(proxyPassword, kOperation, "proxyPassword"));
    request.set_encryptionkey(RequireText(encryptionKey, kOperation, "encryptionKey"));
    const auto response = GetRemoteCall().Call(&CommunicationService::CheckManagementConnection, request);
    return new ManagementConnectionCheckResult(response);
}

ConnectionCheckResultInterface* BackupClient::CheckStorageConnection() {
    const auto response = GetRemoteCall().Call(&CommunicationService::CheckStorageConnection);
    return new ConnectionCheckResult(response);
}

void BackupClient::StartConnectionTest() {
    BackupMessages::StartConnectionTestRequest request;
    const auto response = GetRemoteCall().Call(&CommunicationService::StartConnectionTest, request);
}

void BackupClient::AbortConnectionTest() {
    BackupMessages::AbortConnectionTestRequest request;
    const auto response = GetRemoteCall().Call(&CommunicationService::AbortConnectionTest, request);
}

ConnectionTestResultInterface* BackupClient::GetLastConnectionTestResult() {
    BackupMessages::GetLastConnectionTestResultRequest request;
    const auto response = GetRemoteCall().Call(&CommunicationService::GetLastConnectionTestResult, request);
    // A reply without a result reads as the empty default result.
    return new ConnectionTestResult(response.result());
}

bool BackupClient::CheckExchangeService() {
    // Every failure, the unreachable service included, is "not available";
    // the remote call has logged what went wrong.
    try {
        const auto response = GetRemoteCall().Call(&CommunicationService::CheckExchangeService);
        return response.available();
    } catch (...) {
        return false;
    }
}

void BackupClient::GetDashboard(std::string& dashboardTemplate, std::string& dynamicPart) {
    const auto response = GetRemoteCall().Call(&CommunicationService::GetDashboard);
    // The caller's strings change only once the call has succeeded.
    dashboardTemplate = response.dashboardtemplate();
    dynamicPart = response.dyn();
}

BandwidthScheduleInterface* BackupClient::GetBandwidthThtottlingSchedule() {
    const auto response = GetRemoteCall().Call(&CommunicationService::GetBandwidthThtottlingSchedule);
    return new BandwidthSchedule(response);
}

void BackupClient::ScheduleBandwidthThrottling(int begin, int end, bool weekends, const char* plugins) {
    BackupMessages::BandwidthSchedule request;
    request.set_begin(begin);
    request.set_end(end);
    request.set_weekends(weekends);
    request.set_plugins(RequireText(plugins, "BackupApi::BackupClient::ScheduleBandwidthThrottling", "plugins"));
    GetRemoteCall().Call(&CommunicationService::ScheduleBandwidthThrottling, request);
}

LocalCacheInfoInterface* BackupClient::GetLocalCacheInfo() {
    const auto response = GetRemoteCall().Call(&CommunicationService::GetLocalCacheInfo);
    return new LocalCacheInfo(response);
}

bool BackupClient::CheckPathSelectionStatus(const char* path) {
    BackupMessages::CheckPathSelectionStatusRequest request;
    request.set_path(RequireText(path, "BackupApi::BackupClient::CheckPathSelectionStatus", "path"));
    const auto response = GetRemoteCall().Call(&CommunicationService::CheckPathSelectionStatus, request);
    return response.inselection();
}

// Caller-owned areas: a new object on every call.

FilterSetInterface* BackupClient::GetFilters() { return new FilterSet(GetRemoteCall()); }

MsSqlServers* BackupClient::GetMsSqlServers() { return new ServiceMsSqlServers(GetRemoteCall()); }

SimsSettingsInterface* BackupClient::GetSimsSettings() { return new SimsSettings(GetRemoteCall()); }

// Client-owned areas: made once, deleted with the client.

ArchivingScheduleRecordsInterface* BackupClient::GetArchivingScheduleRecords() {
    return CachedArea<ArchivingScheduleRecords>(archivingScheduleRecords_, *this);
}

ScheduleRecordsInterface* BackupClient::GetScheduleRecords() {
    return CachedArea<ScheduleRecords>(scheduleRecords_, *this);
}

ShareList* BackupClient::GetShares() { return CachedArea<ServiceShareList>(shares_, *this); }

VMWareServers* BackupClient::GetVMWareServers() { return CachedArea<ServiceVMWareServers>(vmwareServers_, *this); }

OracleServers* BackupClient::GetOracleServers() { return CachedArea<ServiceOracleServers>(oracleServers_, *this); }

MySqlServers* BackupClient::GetMySqlServers() { return CachedArea<ServiceMySqlServers>(mySqlServers_, *this); }

ScriptList* BackupClient::GetScripts() { return CachedArea<ServiceScriptList>(scripts_, *this); }

}  // namespace BackupApi
