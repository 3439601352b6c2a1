/*
 * Gives the security interface its Linux behaviour, where only privilege names can be checked.
 * EnablePrivilege looks the name up in a fixed table of platform privilege names, ignoring ASCII
 * case, and returns 0 or kPrivilegeFailed without changing anything. The narrow overload widens
 * its bytes and hands them to the UTF-16 one. Impersonator, the grant functions and TemporaryShare
 * keep no state: each logs, returns or throws the failure its interface gives.
 */
#include "foundation/Security.h"

#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/OsError.h"
#include "foundation/SystemInfo.h"
#include "foundation/Win32Exception.h"

#include <cerrno>
#include <iterator>

namespace {
// The privilege names the platform knows.
const char* const kPrivilegeNames[] = {
    "SeAssignPrimaryTokenPrivilege", "SeAuditPrivilege", "SeBackupPrivilege",
    "SeChangeNotifyPrivilege", "SeCreateGlobalPrivilege", "SeCreatePagefilePrivilege",
    "SeCreatePermanentPrivilege", "SeCreateSymbolicLinkPrivilege", "SeCreateTokenPrivilege",
    "SeDebugPrivilege", "SeDelegateSessionUserImpersonatePrivilege", "SeEnableDelegationPrivilege",
    "SeImpersonatePrivilege", "SeIncreaseBasePriorityPrivilege", "SeIncreaseQuotaPrivilege",
    "SeIncreaseWorkingSetPrivilege", "SeLoadDriverPrivilege", "SeLockMemoryPrivilege",
    "SeMachineAccountPrivilege", "SeManageVolumePrivilege", "SeProfileSingleProcessPrivilege",
    "SeRelabelPrivilege", "SeRemoteShutdownPrivilege", "SeRestorePrivilege",
    "SeSecurityPrivilege", "SeShutdownPrivilege", "SeSyncAgentPrivilege",
    "SeSystemEnvironmentPrivilege", "SeSystemProfilePrivilege", "SeSystemtimePrivilege",
    "SeTakeOwnershipPrivilege", "SeTcbPrivilege", "SeTimeZonePrivilege",
    "SeTrustedCredManAccessPrivilege", "SeUndockPrivilege", "SeUnsolicitedInputPrivilege",
};

// Folds only A to Z; every other code unit passes through. Units above 0x7f would be cut by the
// cast to char, but IsKnownPrivilege rejects them before calling this.
char LowerAscii(char16_t c) {
    return static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
}

// Privilege names are compared without regard to ASCII case, as the
// platform's look-up does.
bool IsKnownPrivilege(const std::u16string& name) {
    // Linear scan of the 36 names; a length mismatch skips a name before any character is
    // compared. For example "sebackupprivilege" matches "SeBackupPrivilege", while "SeBackup"
    // matches nothing.
    for (const char* known : kPrivilegeNames) {
        const std::string text = known;
        if (text.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i) {
            if (name[i] > 0x7f || LowerAscii(name[i]) != LowerAscii(static_cast<char16_t>(text[i]))) {
                same = false;
            }
        }
        if (same) return true;
    }
    return false;
}
}  // namespace

int32_t EnablePrivilege(const std::u16string& name, bool /*enable*/) {
    return IsKnownPrivilege(name) ? 0 : kPrivilegeFailed;
}

// Widens byte by byte without decoding UTF-8, so each byte keeps one position: a two-byte
// character becomes two U+FFFD units, which are above 0x7f and make the look-up fail.
int32_t EnablePrivilege(const std::string& name, bool enable) {
    std::u16string wide;
    for (char c : name) {
        // A non-ASCII byte can never be part of a privilege name.
        wide.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\xfffd');
    }
    return EnablePrivilege(wide, enable);
}

// All eight names below are in the table, so every call returns 0 and changes nothing;
// IsVistaOrLater returns true here, so the second group is always checked as well.
void EnableBackupPrivileges() {
    for (const char16_t* name : {u"SeBackupPrivilege", u"SeRestorePrivilege", u"SeTcbPrivilege",
                                 u"SeAssignPrimaryTokenPrivilege", u"SeIncreaseQuotaPrivilege"}) {
        EnablePrivilege(std::u16string(name), true);
    }
    if (IsVistaOrLater()) {
        for (const char16_t* name :
             {u"SeSecurityPrivilege", u"SeTakeOwnershipPrivilege", u"SeCreateSymbolicLinkPrivilege"}) {
            EnablePrivilege(std::u16string(name), true);
        }
    }
}

Impersonator::Impersonator(const Credentials& credentials, bool enable) {
    // With enable false or no account nothing is logged and failed_ stays false, so IsFailed is
    // true only after the warning.
    if (!enable || !credentials.HasAccount()) return;
    // Log-on as another account does not exist here. Only the error number
    // is logged, never any part of the credentials.
    MakeLogRecord(LogLevelWarning) << "Impersonator::LogonUser() failed. GetLastError returned: " << ENOSYS;
    failed_ = true;
}

Impersonator::~Impersonator() {
    // Nothing was impersonated, so the thread already has its own identity.
}

// Every argument is ignored; the result is always false and the logged error is the description of
// ENOTSUP.
bool GrantPermissions(const std::u16string&, SecurityId, uint32_t, uint32_t, bool) {
    MakeLogRecord(LogLevelDebug) << "GrantPermissions: GetNamedSecurityInfo failed with error "
                                 << GetErrorDescription(ENOTSUP);
    return false;
}

bool GetEveryoneSid(SecurityId& sid) {
    // Cleared first so the caller is left holding null; FreeSecurityId ignores its argument, so
    // passing it on does nothing.
    sid = nullptr;
    MakeLogRecord(LogLevelDebug) << "GetEveryoneSid: AllocateAndInitializeSid failed with error "
                                 << GetErrorDescription(ENOTSUP);
    return false;
}

void FreeSecurityId(SecurityId) {}

// Fails without logging, unlike GrantPermissions.
bool GrantCurrentUserAccess(const std::string&) { return false; }

TemporaryShare::TemporaryShare(const std::string& localPath, const std::string& shareName,
                               const std::string&, bool)
    : path_(localPath), shareName_(shareName) {
    // Always throws, so no TemporaryShare is ever completed and its destructor never runs.
    ThrowOsError("Unable to create share \"" + shareName + "\"", ENOTSUP);
}

TemporaryShare::~TemporaryShare() = default;
