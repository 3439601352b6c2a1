#pragma once
// BackupClient: the client of the local backup service, one object per
// connection. Each operation is one request of the service (through a
// RemoteCall, which logs, retries, re-authorises and translates failures) or a
// factory of an object of the client object model.
//
// The constructor connects nowhere. The first operation that needs the
// service makes the channel (TCP to host:port, keep-alive on) and the
// re-authorising stub; both live until the client is destroyed, and the
// channel reconnects by itself after a transport failure.
//
// Ownership: the client owns its channel, its stub and the area objects that
// its "client owns" factories hand out; see IBackupClient.h for the rest.
// No object handed out may outlive the client. One thread at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "OpenBackupApi/IBackupClient.h"
#include "OpenBackupApi/RemoteCall.h"

class ILogger;
class RpcClientChannel;

namespace BackupApi {

class AuthorizingStub;

class BackupClient : public IBackupClient {
public:
    // `endpoint` is scheme ":" host ":" port: host is the text between the
    // first and the second ':', port the text after the last ':' (the scheme
    // is not examined: the channel is always TCP). Fewer than two ':' raise
    // std::out_of_range. A null endpoint leaves host and port empty.
    // `timeoutSeconds` bounds the transport retries of every call, and
    // `retryPause` is the wait before each retry (see RemoteCall.h). A null
    // `logger` means the process-wide one.
    BackupClient(const char* endpoint, int timeoutSeconds, ILogger* logger = nullptr,
                 std::chrono::milliseconds retryPause = kRemoteCallRetryPause);
    BackupClient(const BackupClient&) = delete;
    BackupClient& operator=(const BackupClient&) = delete;
    ~BackupClient() override;

    // The value every remote operation and factory calls the service
    // through; makes the channel and the stub on first use. A failure to
    // make the channel passes to the caller and the next call tries again.
    RemoteCall GetRemoteCall();

    // IBackupOperations
    void StartBackup(int pluginId) override;
    void StartRestore(int pluginId, std::int64_t time, const std::string& restoreTo, int existingFilePolicy,
                      bool notImplemented) override;
    void StartScheduledBackup(int schedulingItemId) override;
    void SetScanningOptions() override;
    void CancelOperation() override;
    void CommitBackupRegister() override;

    // IBackupClient
    int Authorize(const char* user, const char* password, std::int64_t sessionCreationTime,
                  const char* sessionId) override;
    void UpdateVersion() override;
    ServiceStatusInterface* GetStatus() override;
    ManagementConnectionCheckResultInterface* CheckManagementConnection(
        const char* userName, const char* password, int proxyType, const char* proxyServer, int proxyPort,
        const char* proxyUser, const char* proxyPassword, const char* encryptionKey) override;
    ConnectionCheckResultInterface* CheckStorageConnection() override;
    void StartConnectionTest() override;
    void AbortConnectionTest() override;
    ConnectionTestResultInterface* GetLastConnectionTestResult() override;
    const char* GetVersion() override;
    SettingsGroup* GetSettings(const char* category, bool load) override;
    Iterator<PluginInterface>* EnumeratePlugins() override;
    Iterator<SessionInterface>* EnumerateSessions(PluginInterface* plugin) override;
    Iterator<SessionError>* EnumerateSessionErrors(int sessionId, std::int64_t limit) override;
    Iterator<SessionInterface>* EnumerateRecentSessions(bool& forceUpdateAllSessions,
                                                        PluginInterface* plugin) override;
    Iterator<NodeInterface>* EnumerateFilteredNodes(const char* filter) override;
    Iterator<NodeInterface>* EnumerateBackupFiles(int session, std::int64_t begin, std::int64_t end,
                                                  bool onlyRemovedFiles) override;
    ScheduleRecordsInterface* GetScheduleRecords() override;
    void EmptySlot24() override;
    ArchivingScheduleRecordsInterface* GetArchivingScheduleRecords() override;
    void EmptySlot26() override;
    bool GetBackupProgress(BackupProgress& progress) override;
    void SetEncryptionKey(const char* key, bool force, bool reinitialize) override;
    FilterSetInterface* GetFilters() override;
    MsSqlServers* GetMsSqlServers() override;
    ShareList* GetShares() override;
    VMWareServers* GetVMWareServers() override;
    OracleServers* GetOracleServers() override;
    MySqlServers* GetMySqlServers() override;
    SimsSettingsInterface* GetSimsSettings() override;
    bool CheckExchangeService() override;
    void TakeControl() override;
    void GetDashboard(std::string& dashboardTemplate, std::string& dynamicPart) override;
    BandwidthScheduleInterface* GetBandwidthThtottlingSchedule() override;
    void ScheduleBandwidthThrottling(int begin, int end, bool weekends, const char* plugins) override;
    LocalCacheInfoInterface* GetLocalCacheInfo() override;
    ScriptList* GetScripts() override;
    bool CheckPathSelectionStatus(const char* path) override;
    Iterator<NodeInterface>* EnumerateRemovedNodes(const char* parentPath) override;
    Iterator<NodeInterface>* EnumerateFileVersions(const char* path) override;
    void Shutdown() override;
    void ForceCleaning(const std::string& plugin, const std::string& operatorName) override;

    // Not part of the interface: restores the backup at `path` as of `time`.
    void StartRestoreTo(const char* path, std::int64_t time, bool addSuffix);

    // The host and port texts taken from the endpoint.
    const std::string& GetHost() const { return host_; }
    const std::string& GetPort() const { return port_; }
    // True once GetRemoteCall has made the channel.
    bool HasChannel() const { return channel_ != nullptr; }

private:
    int timeout_;
    std::chrono::milliseconds retryPause_;
    std::string host_;
    std::string port_;
    std::shared_ptr<RpcClientChannel> channel_;
    AuthorizingStub* stub_ = nullptr;
    // The area objects that the client owns, made on first request. Their
    // types are complete only in the .cpp files, where the constructor and
    // the destructor (which destroys them in its stated order) are defined.
    std::unique_ptr<ScheduleRecordsInterface> scheduleRecords_;
    std::unique_ptr<ArchivingScheduleRecordsInterface> archivingScheduleRecords_;
    std::string version_;
    std::unique_ptr<ScriptList> scripts_;
    std::unique_ptr<MySqlServers> mySqlServers_;
    std::unique_ptr<ShareList> shares_;
    std::unique_ptr<OracleServers> oracleServers_;
    std::unique_ptr<VMWareServers> vmwareServers_;
    ILogger* logger_;
};

}  // namespace BackupApi
