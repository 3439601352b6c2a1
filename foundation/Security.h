#pragma once
// Privileges of the process, impersonation of another account, access rights
// on file-system objects and temporary network shares.
//
// Linux has no privilege tokens, impersonation, access-control lists or
// shares of this kind: EnablePrivilege accepts the known privilege names as a
// no-op (0) and rejects others (1627); Impersonator, the permission grants and
// TemporaryShare report the failure their interface gives for a facility that
// is not available.

#include "foundation/Credentials.h"

#include <cstdint>
#include <string>

constexpr int32_t kPrivilegeFailed = 1627;

// 0 on success, 1627 on any failure (such as an unknown privilege name).
int32_t EnablePrivilege(const std::u16string& name, bool enable);
int32_t EnablePrivilege(const std::string& name, bool enable);
// Enables the privileges that backup and restore need; results are ignored.
void EnableBackupPrivileges();

// Impersonates the credentials' account on the constructing thread for the
// object's lifetime. Never raises; a failure is logged and marks the object.
class Impersonator {
public:
    Impersonator(const Credentials& credentials, bool enable);
    Impersonator(const Impersonator&) = delete;
    Impersonator& operator=(const Impersonator&) = delete;
    ~Impersonator();

    bool IsFailed() const { return failed_; }

private:
    bool failed_ = false;
};

// A security identifier as the platform hands it out.
using SecurityId = void*;

// Replaces the trustee's access entry of a file-system object. Logs at Debug
// and returns false on failure.
bool GrantPermissions(const std::u16string& objectName, SecurityId sid, uint32_t accessMask,
                      uint32_t inheritance, bool setOwner);
// The identifier of everyone; free it with FreeSecurityId.
bool GetEveryoneSid(SecurityId& sid);
void FreeSecurityId(SecurityId sid);
// Gives the current user read and write access to `path` and ownership.
bool GrantCurrentUserAccess(const std::string& path);

// A directory published as a network share for the object's lifetime.
class TemporaryShare {
public:
    // Raises Exception 101 "Unable to create share \"<name>\"..." on failure.
    TemporaryShare(const std::string& localPath, const std::string& shareName,
                   const std::string& remark, bool fullAccess);
    TemporaryShare(const TemporaryShare&) = delete;
    TemporaryShare& operator=(const TemporaryShare&) = delete;
    ~TemporaryShare();

    const std::string& GetPath() const { return path_; }
    const std::string& GetShareName() const { return shareName_; }

private:
    std::string path_;
    std::string shareName_;
};
