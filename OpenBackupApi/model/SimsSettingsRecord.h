#pragma once
// One copy of the service's settings for backing up SIMS and FMS databases:
// servers, databases, user names, passwords and paths, and the backup-master
// flag. A plain value holder: its setters change only this copy; the whole
// set is read and written through SimsSettings (SimsSettings.h).
//
// Text getters return the record's own buffer, valid until that field is set
// again or the record is destroyed. A null text argument raises
// InvalidArgumentException (105) and changes nothing. The passwords are kept
// and sent as the service's plain fields; the record neither hides nor
// checks them, and nothing of this library logs them. The caller owns every
// record it gets. One thread at a time.

#include <string>

namespace BackupData {
class SimsSettings;
}

namespace BackupApi {

class SimsSettingsRecordInterface {
public:
    virtual const char* GetSimsUser() const = 0;
    virtual void SetSimsUser(const char* value) = 0;
    virtual const char* GetSimsPassword() const = 0;
    virtual void SetSimsPassword(const char* value) = 0;
    virtual const char* GetSimsServer() const = 0;
    virtual void SetSimsServer(const char* value) = 0;
    virtual const char* GetSimsDatabase() const = 0;
    virtual void SetSimsDatabase(const char* value) = 0;
    virtual const char* GetSimsPathToDba() const = 0;
    virtual void SetSimsPathToDba(const char* value) = 0;
    virtual const char* GetSimsPathToSharedDirectory() const = 0;
    virtual void SetSimsPathToSharedDirectory(const char* value) = 0;
    virtual const char* GetSimsPathToDms() const = 0;
    virtual void SetSimsPathToDms(const char* value) = 0;
    virtual const char* GetSimsDiscover() const = 0;
    virtual void SetSimsDiscover(const char* value) = 0;
    virtual const char* GetSimsPathToDiscover() const = 0;
    virtual void SetSimsPathToDiscover(const char* value) = 0;
    virtual const char* GetFmsUser() const = 0;
    virtual void SetFmsUser(const char* value) = 0;
    virtual const char* GetFmsPassword() const = 0;
    virtual void SetFmsPassword(const char* value) = 0;
    virtual const char* GetFmsServer() const = 0;
    virtual void SetFmsServer(const char* value) = 0;
    virtual const char* GetFmsDatabase() const = 0;
    virtual void SetFmsDatabase(const char* value) = 0;
    virtual const char* GetFmsPathToDba() const = 0;
    virtual void SetFmsPathToDba(const char* value) = 0;
    virtual bool GetSimsBackupMaster() const = 0;
    virtual void SetSimsBackupMaster(bool value) = 0;
    virtual ~SimsSettingsRecordInterface() {}
};

class SimsSettingsRecord : public SimsSettingsRecordInterface {
public:
    // Every text empty, not backup master.
    SimsSettingsRecord();
    // Every field from its message field; the two optional paths read as
    // empty when absent.
    explicit SimsSettingsRecord(const BackupData::SimsSettings& message);
    SimsSettingsRecord(const SimsSettingsRecord&) = default;
    SimsSettingsRecord& operator=(const SimsSettingsRecord&) = default;
    ~SimsSettingsRecord() override;

    const char* GetSimsUser() const override { return simsUser_.c_str(); }
    void SetSimsUser(const char* value) override { simsUser_ = Checked(value, "SetSimsUser"); }
    const char* GetSimsPassword() const override { return simsPassword_.c_str(); }
    void SetSimsPassword(const char* value) override { simsPassword_ = Checked(value, "SetSimsPassword"); }
    const char* GetSimsServer() const override { return simsServer_.c_str(); }
    void SetSimsServer(const char* value) override { simsServer_ = Checked(value, "SetSimsServer"); }
    const char* GetSimsDatabase() const override { return simsDatabase_.c_str(); }
    void SetSimsDatabase(const char* value) override { simsDatabase_ = Checked(value, "SetSimsDatabase"); }
    const char* GetSimsPathToDba() const override { return simsPathToDba_.c_str(); }
    void SetSimsPathToDba(const char* value) override { simsPathToDba_ = Checked(value, "SetSimsPathToDba"); }
    const char* GetSimsPathToSharedDirectory() const override { return simsPathToSharedDirectory_.c_str(); }
    void SetSimsPathToSharedDirectory(const char* value) override {
        simsPathToSharedDirectory_ = Checked(value, "SetSimsPathToSharedDirectory");
    }
    const char* GetSimsPathToDms() const override { return simsPathToDms_.c_str(); }
    void SetSimsPathToDms(const char* value) override { simsPathToDms_ = Checked(value, "SetSimsPathToDms"); }
    const char* GetSimsDiscover() const override { return simsDiscover_.c_str(); }
    void SetSimsDiscover(const char* value) override { simsDiscover_ = Checked(value, "SetSimsDiscover"); }
    const char* GetSimsPathToDiscover() const override { return simsPathToDiscover_.c_str(); }
    void SetSimsPathToDiscover(const char* value) override {
        simsPathToDiscover_ = Checked(value, "SetSimsPathToDiscover");
    }
    const char* GetFmsUser() const override { return fmsUser_.c_str(); }
    void SetFmsUser(const char* value) override { fmsUser_ = Checked(value, "SetFmsUser"); }
    const char* GetFmsPassword() const override { return fmsPassword_.c_str(); }
    void SetFmsPassword(const char* value) override { fmsPassword_ = Checked(value, "SetFmsPassword"); }
    const char* GetFmsServer() const override { return fmsServer_.c_str(); }
    void SetFmsServer(const char* value) override { fmsServer_ = Checked(value, "SetFmsServer"); }
    const char* GetFmsDatabase() const override { return fmsDatabase_.c_str(); }
    void SetFmsDatabase(const char* value) override { fmsDatabase_ = Checked(value, "SetFmsDatabase"); }
    const char* GetFmsPathToDba() const override { return fmsPathToDba_.c_str(); }
    void SetFmsPathToDba(const char* value) override { fmsPathToDba_ = Checked(value, "SetFmsPathToDba"); }
    bool GetSimsBackupMaster() const override { return simsBackupMaster_; }
    void SetSimsBackupMaster(bool value) override { simsBackupMaster_ = value; }

private:
    // `value`, or InvalidArgumentException (105) naming the setter when it
    // is null.
    static const char* Checked(const char* value, const char* setter);

    std::string simsUser_;
    std::string simsPassword_;
    std::string simsServer_;
    std::string simsDatabase_;
    std::string simsPathToDba_;
    std::string simsPathToSharedDirectory_;
    std::string simsPathToDms_;
    std::string simsDiscover_;
    std::string simsPathToDiscover_;
    std::string fmsUser_;
    std::string fmsPassword_;
    std::string fmsServer_;
    std::string fmsDatabase_;
    std::string fmsPathToDba_;
    bool simsBackupMaster_ = false;
};

}  // namespace BackupApi
