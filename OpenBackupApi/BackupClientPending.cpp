// Operations of BackupClient that have no implementation yet: connection
// checks and tests, the area factories and the remaining service questions.
// Each raises NotImplementedException naming itself (code 1200; the exception
// writes its own Error line) and sends nothing.

#include "OpenBackupApi/BackupClient.h"
#include "foundation/NotImplementedException.h"

namespace BackupApi {

namespace {

[[noreturn]] void NotYet(const char* operation) {
    throw NotImplementedException(std::string("BackupApi::BackupClient::") + operation);
}

}  // namespace

ManagementConnectionCheckResultInterface* BackupClient::CheckManagementConnection(const char*, const char*, int,
                                                                                   const char*, int, const char*,
                                                                                   const char*, const char*) {
    NotYet("CheckManagementConnection");
}

ConnectionCheckResultInterface* BackupClient::CheckStorageConnection() { NotYet("CheckStorageConnection"); }

void BackupClient::StartConnectionTest() { NotYet("StartConnectionTest"); }

void BackupClient::AbortConnectionTest() { NotYet("AbortConnectionTest"); }

ConnectionTestResultInterface* BackupClient::GetLastConnectionTestResult() {
    NotYet("GetLastConnectionTestResult");
}

// Client-owned once made: filled by the area factories into
// archivingScheduleRecords_ (and shares_, vmwareServers_, oracleServers_,
// mySqlServers_, scripts_ below) with OwnArea, deleted by the destructor.
ArchivingScheduleRecordsInterface* BackupClient::GetArchivingScheduleRecords() {
    NotYet("GetArchivingScheduleRecords");
}

FilterSetInterface* BackupClient::GetFilters() { NotYet("GetFilters"); }

MsSqlServers* BackupClient::GetMsSqlServers() { NotYet("GetMsSqlServers"); }

ShareList* BackupClient::GetShares() { NotYet("GetShares"); }

VMWareServers* BackupClient::GetVMWareServers() { NotYet("GetVMWareServers"); }

OracleServers* BackupClient::GetOracleServers() { NotYet("GetOracleServers"); }

MySqlServers* BackupClient::GetMySqlServers() { NotYet("GetMySqlServers"); }

SimsSettingsInterface* BackupClient::GetSimsSettings() { NotYet("GetSimsSettings"); }

bool BackupClient::CheckExchangeService() { NotYet("CheckExchangeService"); }

void BackupClient::GetDashboard(std::string&, std::string&) { NotYet("GetDashboard"); }

BandwidthScheduleInterface* BackupClient::GetBandwidthThtottlingSchedule() {
    NotYet("GetBandwidthThtottlingSchedule");
}

void BackupClient::ScheduleBandwidthThrottling(int, int, bool, const char*) { NotYet("ScheduleBandwidthThrottling"); }

LocalCacheInfoInterface* BackupClient::GetLocalCacheInfo() { NotYet("GetLocalCacheInfo"); }

ScriptList* BackupClient::GetScripts() { NotYet("GetScripts"); }

bool BackupClient::CheckPathSelectionStatus(const char*) { NotYet("CheckPathSelectionStatus"); }

}  // namespace BackupApi
