#pragma once
// The interfaces of the backup-service client: IBackupOperations (the root,
// seven slots) and IBackupClient (48 slots, the root's seven first). The
// wizard and the launcher reach the service only through these virtual
// operations; BackupClient (BackupClient.h) implements them.
//
// Ownership of results: "caller owns" objects are new and deleted by the
// caller through their virtual destructors; "client owns" objects are made on
// first use, returned again on every later call and deleted with the client.
// Every object handed out holds a RemoteCall with a pointer to the client's
// stub and must not be used after the client is destroyed.
//
// Text arguments are NUL-terminated strings read during the call only; one
// that must not be null and is null raises InvalidArgumentException (105)
// naming the argument. Failures of remote operations raise
// BackupClientException (BackupClientException.h) unless an operation says
// otherwise. One client is used by one thread at a time.

#include <cstdint>
#include <string>

#include "OpenBackupApi/model/Iterator.h"

namespace BackupApi {

// The object model's classes, declared where they are defined.
class PluginInterface;
class NodeInterface;
class SessionInterface;
struct SessionError;
class ServiceStatusInterface;
struct BackupProgress;
class SettingsGroup;
class ScheduleRecordsInterface;
class ArchivingScheduleRecordsInterface;
class ManagementConnectionCheckResultInterface;
class ConnectionCheckResultInterface;
class ConnectionTestResultInterface;
class FilterSetInterface;
class MsSqlServers;
class ShareList;
class VMWareServers;
class OracleServers;
class MySqlServers;
class SimsSettingsInterface;
class BandwidthScheduleInterface;
class LocalCacheInfoInterface;
class ScriptList;

// The backup operations: slots 0-6 of every client.
class IBackupOperations {
public:
    // Starts a backup of the plug-in with this id (its name from PluginName).
    virtual void StartBackup(int pluginId) = 0;
    // `notImplemented` true raises NotImplementedException before anything
    // is sent. `existingFilePolicy` must be a policy the request's
    // enumeration defines (1 Overwrite, 2 Skip), else 105.
    virtual void StartRestore(int pluginId, std::int64_t time, const std::string& restoreTo, int existingFilePolicy,
                              bool notImplemented) = 0;
    virtual void StartScheduledBackup(int schedulingItemId) = 0;
    // Always NotImplementedException.
    virtual void SetScanningOptions() = 0;
    virtual void CancelOperation() = 0;
    // Always NotImplementedException.
    virtual void CommitBackupRegister() = 0;
    virtual ~IBackupOperations() {}
};

// The whole client: slots 7-47 follow the root's.
class IBackupClient : public IBackupOperations {
public:
    // 7. Logs in (role 1). Never throws: 0 on success, the failure's code
    // (400 unreachable, 102 protocol, the service's code, 105 for a null
    // argument), or 100 for any other failure.
    virtual int Authorize(const char* user, const char* password, std::int64_t sessionCreationTime,
                          const char* sessionId) = 0;
    // 8. Reads the "Versioning" settings and keeps the first "Version" value.
    virtual void UpdateVersion() = 0;
    // 9. Caller owns.
    virtual ServiceStatusInterface* GetStatus() = 0;
    // 10. Caller owns.
    virtual ManagementConnectionCheckResultInterface* CheckManagementConnection(
        const char* userName, const char* password, int proxyType, const char* proxyServer, int proxyPort,
        const char* proxyUser, const char* proxyPassword, const char* encryptionKey) = 0;
    // 11. Caller owns.
    virtual ConnectionCheckResultInterface* CheckStorageConnection() = 0;
    // 12.
    virtual void StartConnectionTest() = 0;
    // 13.
    virtual void AbortConnectionTest() = 0;
    // 14. Caller owns.
    virtual ConnectionTestResultInterface* GetLastConnectionTestResult() = 0;
    // 15. The kept version text, empty before UpdateVersion found one; valid
    // until the next UpdateVersion or the client's destruction.
    virtual const char* GetVersion() = 0;
    // 16. Caller owns; with `load` the category's settings are read first.
    virtual SettingsGroup* GetSettings(const char* category, bool load) = 0;
    // 17-22. Caller owns each iterator (which owns the items not taken).
    virtual Iterator<PluginInterface>* EnumeratePlugins() = 0;
    // `plugin` may be null: every plug-in's sessions.
    virtual Iterator<SessionInterface>* EnumerateSessions(PluginInterface* plugin) = 0;
    // A range of `limit` errors is asked for only when `limit` > 0.
    virtual Iterator<SessionError>* EnumerateSessionErrors(int sessionId, std::int64_t limit) = 0;
    // `forceUpdateAllSessions` is set from the reply (false when absent) and
    // left alone on failure. `plugin` may be null.
    virtual Iterator<SessionInterface>* EnumerateRecentSessions(bool& forceUpdateAllSessions,
                                                                PluginInterface* plugin) = 0;
    virtual Iterator<NodeInterface>* EnumerateFilteredNodes(const char* filter) = 0;
    virtual Iterator<NodeInterface>* EnumerateBackupFiles(int session, std::int64_t begin, std::int64_t end,
                                                          bool onlyRemovedFiles) = 0;
    // 23. Client owns.
    virtual ScheduleRecordsInterface* GetScheduleRecords() = 0;
    // 24. Does nothing.
    virtual void EmptySlot24() = 0;
    // 25. Client owns.
    virtual ArchivingScheduleRecordsInterface* GetArchivingScheduleRecords() = 0;
    // 26. Does nothing.
    virtual void EmptySlot26() = 0;
    // 27. Fills `progress` from the reply and returns true; on failure the
    // record is left as it was.
    virtual bool GetBackupProgress(BackupProgress& progress) = 0;
    // 28.
    virtual void SetEncryptionKey(const char* key, bool force, bool reinitialize) = 0;
    // 29-30. Caller owns.
    virtual FilterSetInterface* GetFilters() = 0;
    virtual MsSqlServers* GetMsSqlServers() = 0;
    // 31-34. Client owns.
    virtual ShareList* GetShares() = 0;
    virtual VMWareServers* GetVMWareServers() = 0;
    virtual OracleServers* GetOracleServers() = 0;
    virtual MySqlServers* GetMySqlServers() = 0;
    // 35. Caller owns.
    virtual SimsSettingsInterface* GetSimsSettings() = 0;
    // 36. Never throws: false on any failure.
    virtual bool CheckExchangeService() = 0;
    // 37.
    virtual void TakeControl() = 0;
    // 38. Both strings are assigned only after the call succeeded.
    virtual void GetDashboard(std::string& dashboardTemplate, std::string& dynamicPart) = 0;
    // 39. Caller owns.
    virtual BandwidthScheduleInterface* GetBandwidthThtottlingSchedule() = 0;
    // 40.
    virtual void ScheduleBandwidthThrottling(int begin, int end, bool weekends, const char* plugins) = 0;
    // 41. Caller owns.
    virtual LocalCacheInfoInterface* GetLocalCacheInfo() = 0;
    // 42. Client owns.
    virtual ScriptList* GetScripts() = 0;
    // 43.
    virtual bool CheckPathSelectionStatus(const char* path) = 0;
    // 44-45. Caller owns each iterator.
    virtual Iterator<NodeInterface>* EnumerateRemovedNodes(const char* parentPath) = 0;
    virtual Iterator<NodeInterface>* EnumerateFileVersions(const char* path) = 0;
    // 46.
    virtual void Shutdown() = 0;
    // 47.
    virtual void ForceCleaning(const std::string& plugin, const std::string& operatorName) = 0;

    ~IBackupClient() override {}
};

}  // namespace BackupApi
