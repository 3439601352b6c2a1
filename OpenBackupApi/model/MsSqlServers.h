#pragma once
// MsSqlServers: the client's manager of the service's MS SQL servers and of
// its delta-restore setting. The servers can be listed and modified, not
// added or removed; the setting is the "MsSqlDeltaRestore" key of the
// "Local" settings, read and written as a flag. Every operation is exactly
// one call of the service; nothing is kept locally.
//
// Ownership: the client makes a new manager on every GetMsSqlServers; the
// caller owns it and deletes it through MsSqlServers. The manager copies the
// client's RemoteCall and must not be used after the client is gone. The
// iterator of EnumerateServers owns its items (each item taken belongs to the
// caller, the others go with the iterator); ModifyServer's item belongs to
// the caller. Items hold no link to the manager and may outlive it. One
// thread at a time, that of the client.
//
// Failures: whatever the remote call raises passes unchanged
// (BackupClientException); nothing is made before the reply has arrived. A
// null text argument raises InvalidArgumentException (105) before anything
// is sent or changed. Passwords travel as the contract's plain fields and
// are never logged.

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/MsSqlServerInfo.h"

namespace BackupApi {

// One MS SQL server as an item with accessors. Text getters return the
// item's own buffer, valid until that field is set again or the item is
// deleted; setters copy their text and change only this item.
class MsSqlServer {
public:
    virtual const char* GetName() = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetUser() = 0;
    virtual void SetUser(const char* user) = 0;
    virtual void SetPassword(const char* password) = 0;
    virtual const char* GetPassword() = 0;
    virtual bool GetWindowsAuthentication() = 0;
    virtual void SetWindowsAuthentication(bool windowsAuthentication) = 0;
    virtual ~MsSqlServer() {}
};

class MsSqlServerItem : public MsSqlServer {
public:
    explicit MsSqlServerItem(const MsSqlServerInfo& server) : server_(server) {}
    ~MsSqlServerItem() override;

    const char* GetName() override { return server_.name.c_str(); }
    void SetName(const char* name) override;
    const char* GetUser() override { return server_.credentials.user.c_str(); }
    void SetUser(const char* user) override;
    void SetPassword(const char* password) override;
    const char* GetPassword() override { return server_.credentials.password.c_str(); }
    bool GetWindowsAuthentication() override { return server_.credentials.windowsAuthentication; }
    void SetWindowsAuthentication(bool windowsAuthentication) override {
        server_.credentials.windowsAuthentication = windowsAuthentication;
    }

private:
    MsSqlServerInfo server_;
};

class MsSqlServers {
public:
    virtual ~MsSqlServers() {}
    // True only when the first "MsSqlDeltaRestore" pair of the "Local"
    // settings holds exactly "1"; false without such a pair.
    virtual bool GetDeltaRestore() = 0;
    // Saves the one pair "MsSqlDeltaRestore" = "1" or "0".
    virtual void SetDeltaRestore(bool deltaRestore) = 0;
    // A new owning iterator over the service's servers, in reply order.
    virtual Iterator<MsSqlServer>* EnumerateServers() = 0;
    // Sends the four values as the server record (the name selects the
    // server) and returns a new item made from them, not from the service.
    virtual MsSqlServer* ModifyServer(const char* name, const char* user, const char* password,
                                      bool windowsAuthentication) = 0;
};

// The manager backed by the service.
class ServiceMsSqlServers : public MsSqlServers {
public:
    explicit ServiceMsSqlServers(const RemoteCall& remoteCall);
    ServiceMsSqlServers(const ServiceMsSqlServers&) = delete;
    ServiceMsSqlServers& operator=(const ServiceMsSqlServers&) = delete;
    ~ServiceMsSqlServers() override;

    bool GetDeltaRestore() override;
    void SetDeltaRestore(bool deltaRestore) override;
    Iterator<MsSqlServer>* EnumerateServers() override;
    MsSqlServer* ModifyServer(const char* name, const char* user, const char* password,
                              bool windowsAuthentication) override;

private:
    RemoteCall remoteCall_;
};

}  // namespace BackupApi
