/*
 * Checks how credential text is split and compared, and how the security helpers report failure.
 * Credentials are parsed into domain, user, account and password and compared as whole strings.
 * The security tests drive privileges, process start, impersonation, permissions and shares, using
 * a recording logger to see what reaches the log.
 */
#include "foundation/Credentials.h"
#include "foundation/Security.h"

#include "foundation/Exception.h"
#include "foundation/Process.h"
#include "testsupport/RecordingLogger.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TEST(CredentialsTest, TextIsSplitIntoDomainUserAccountAndPassword) {
    // The text splits at the first colon into account and password; the account then splits at its
    // first backslash, or else at a slash, into domain and user, and keeps its separator as
    // written.
    const struct {
        std::string text, domain, user, account, password;
    } cases[] = {
        {"corp\\ann:pa:ss", "corp", "ann", "corp\\ann", "pa:ss"},  // further colons belong to the password
        {"ann", "", "ann", "ann", ""},
        {"corp/ann:x", "corp", "ann", "corp/ann", "x"},
        {"corp\\sub/ann:x", "corp", "sub/ann", "corp\\sub/ann", "x"},  // backslash first
        {":secret", "", "", "", "secret"},
        {"", "", "", "", ""},
    };
    // The Has checks are derived from the expected strings, so an empty password or domain in the
    // table also requires HasPassword or HasDomain to be false.
    for (const auto& c : cases) {
        const Credentials credentials(c.text);
        EXPECT_EQ(c.domain, credentials.GetDomain()) << c.text;
        EXPECT_EQ(c.user, credentials.GetUser()) << c.text;
        EXPECT_EQ(c.account, credentials.GetAccount()) << c.text;
        EXPECT_EQ(c.password, credentials.GetPassword()) << c.text;
        EXPECT_EQ(!c.password.empty(), credentials.HasPassword());
        EXPECT_EQ(!c.domain.empty(), credentials.HasDomain());
    }
}

TEST(CredentialsTest, OtherConstructorsAndComparison) {
    // Built from parts, the account joins domain and user with a backslash, or is the user alone
    // when the domain is empty.
    EXPECT_EQ("ann", Credentials("", "ann", "pw").GetAccount());
    EXPECT_EQ("corp\\ann", Credentials("corp", "ann", "pw").GetAccount());
    const Credentials pair("corp\\ann", "pw");
    EXPECT_EQ("corp", pair.GetDomain());
    EXPECT_EQ("corp\\ann:pw", pair.ToString());
    EXPECT_FALSE(Credentials().HasAccount());

    // Comparison is case-sensitive on both the password and the account, domain included.
    EXPECT_TRUE(pair == Credentials("corp", "ann", "pw"));
    EXPECT_TRUE(pair != Credentials("corp\\ann", "PW"));
    EXPECT_TRUE(pair != Credentials("CORP\\ann", "pw"));
    // Accounts are compared as written, not by their parts.
    EXPECT_TRUE(Credentials("corp/ann", "pw") != pair);
}

TEST(SecurityTest, PrivilegesAreKnownByNameOnly) {
    // Known privilege names match regardless of case and return 0; any other name, including one
    // with a trailing blank or non-ASCII bytes, returns 1627.
    EXPECT_EQ(0, EnablePrivilege(u"SeDebugPrivilege", true));
    EXPECT_EQ(0, EnablePrivilege("SeBackupPrivilege", false));
    EXPECT_EQ(0, EnablePrivilege("sedebugprivilege", true));
    for (const char* name : {"SeDebugPrivilge", "", "SeDebugPrivilege ", "Se\xc3\xa4Privilege"}) {
        EXPECT_EQ(1627, EnablePrivilege(name, true)) << name;
    }
    // No expectation: the test only requires that this call returns without throwing.
    EnableBackupPrivileges();
}

// A password handed to a process start or an impersonation never reaches
// the log, not even at level Debug; the failures name the error only.
TEST(SecurityTest, PasswordsNeverReachTheLog) {
    // The recording logger captures the records written while it is in scope, so AnyContains below
    // covers every record from both failures.
    testsupport::ScopedRecordingLogger log;
    ProcessStartInfo info({"/bin/true"});
    info.SetUser("corp\\ann:s3cret");
    ProcessLauncher launcher;
    // Both the process start and the impersonation fail, and the only warning logged is the
    // impersonation's, naming error 38 and not the password.
    EXPECT_THROW(launcher.StartProcess(info), Exception);
    EXPECT_TRUE(Impersonator(Credentials("corp\\ann:s3cret"), true).IsFailed());
    EXPECT_EQ(std::vector<std::string>{"Impersonator::LogonUser() failed. GetLastError returned: 38"},
              log.At(LogLevelWarning));
    EXPECT_FALSE(log.AnyContains("s3cret"));
}

TEST(SecurityTest, UnavailableFacilitiesReportFailure) {
    // Impersonation counts as failed only when it is requested for a non-empty account; passing
    // false or empty credentials is not a failure.
    EXPECT_FALSE(Impersonator(Credentials("corp\\ann:pw"), false).IsFailed());
    EXPECT_FALSE(Impersonator(Credentials(""), true).IsFailed());
    EXPECT_TRUE(Impersonator(Credentials("corp\\ann:pw"), true).IsFailed());

    // sid starts non-null so the test can see GetEveryoneSid clear it when it fails.
    SecurityId sid = reinterpret_cast<SecurityId>(1);
    EXPECT_FALSE(GetEveryoneSid(sid));
    EXPECT_EQ(nullptr, sid);
    EXPECT_FALSE(GrantPermissions(u"/tmp", nullptr, 0, 0, false));
    EXPECT_FALSE(GrantCurrentUserAccess("/tmp"));
    // Creating a share throws code 101 with a message that begins with the quoted share name;
    // reaching ADD_FAILURE would mean nothing was thrown.
    try {
        TemporaryShare share("/tmp", "Seed", "remark", true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        EXPECT_EQ(0u, std::string(e.what()).find("Unable to create share \"Seed\": ")) << e.what();
    }
}
}  // namespace
