#pragma once
// SimsSettings: reads and writes, as a whole, the service's one set of
// settings for backing up SIMS and FMS databases (SimsSettingsRecord.h).
// Every operation is exactly one call of the service.
//
// Ownership: the client makes a new SimsSettings on every GetSimsSettings;
// the caller owns it and deletes it through SimsSettingsInterface. The
// records Get returns are new and belong to the caller. The object copies
// the client's RemoteCall and must not be used after the client is gone;
// records hold no link to it. One thread at a time, that of the client.
//
// Failures: whatever the remote call raises passes unchanged
// (BackupClientException); a failed Get returns no record, and the record
// passed to Set is never changed. A record whose getter gives a null text
// raises InvalidArgumentException (105) before anything is sent. The
// passwords travel as the contract's plain fields and are never logged.

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/SimsSettingsRecord.h"

namespace BackupApi {

class SimsSettingsInterface {
public:
    virtual ~SimsSettingsInterface() {}
    // A new record of the service's settings; a reply without settings
    // reads as every text empty and not backup master.
    virtual SimsSettingsRecordInterface* Get() = 0;
    // Sends all fifteen values of `settings`, the optional ones included.
    virtual void Set(const SimsSettingsRecordInterface& settings) = 0;
};

class SimsSettings : public SimsSettingsInterface {
public:
    explicit SimsSettings(const RemoteCall& remoteCall);
    SimsSettings(const SimsSettings&) = delete;
    SimsSettings& operator=(const SimsSettings&) = delete;
    ~SimsSettings() override;

    SimsSettingsRecordInterface* Get() override;
    void Set(const SimsSettingsRecordInterface& settings) override;

private:
    RemoteCall remoteCall_;
};

}  // namespace BackupApi
