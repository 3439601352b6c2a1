// The network-share manager against the in-process service: what each
// operation sends, how shares and checks come back, and its ownership.

#include <memory>
#include <string>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/ShareList.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// Every share built here has domain "CORP" and user "backup", and its password embeds the path, so
// an enumerated record's password shows which message filled it: for "\\\\a\\one" the password is
// "secret-" followed by that path. Availability is left unset so that tests can see how an absent
// flag reads.
BackupData::NetworkShare ShareMessage(const std::string& path) {
    BackupData::NetworkShare share;
    share.set_path(path);
    share.set_domain("CORP");
    share.set_username("backup");
    share.set_password("secret-" + path);
    return share;
}

// Shares() dereferences the client's manager on every call; the first test shows the client
// returns the same pointer each time, so all calls in a test act on one object that the client
// keeps.
class ShareListTest : public modeltest::ServiceFixture {
protected:
    ShareList& Shares() { return *client->GetShares(); }
};

// Equal pointers prove the client makes the manager once, and the empty call list shows that
// getting it sends no request.
TEST_F(ShareListTest, TheClientMakesOneManagerAndSendsNothingForIt) {
    ShareList* first = client->GetShares();
    EXPECT_EQ(first, client->GetShares());
    EXPECT_TRUE(Service().Calls().empty());
}

// The constructor takes user, password, domain and availability, in that order; secondFlag is not
// a constructor argument and starts out false.
TEST(NetworkShareCredentialsTest, TakeUserPasswordDomainInThatOrder) {
    const NetworkShareCredentials credentials("the user", "the password", "THE-DOMAIN", true);
    EXPECT_EQ("the user", credentials.userName);
    EXPECT_EQ("the password", credentials.password);
    EXPECT_EQ("THE-DOMAIN", credentials.domain);
    EXPECT_TRUE(credentials.available);
    EXPECT_FALSE(credentials.secondFlag);
}

// secondFlag is set to true before Add so that its absence on the wire is meaningful: a false
// availability is still sent as present, and the empty unknown_fields show that no other field
// carries the flag. Availability is switched to true between the calls, so Modify must read the
// record at its own call.
TEST_F(ShareListTest, AddAndModifySendEveryFieldAvailableIncludedButNeverTheSecondFlag) {
    NetworkShareInfo share;
    share.path = "\\\\server\\data";
    share.credentials = NetworkShareCredentials("backup", "s3cret!", "CORP", false);
    share.credentials.secondFlag = true;
    Shares().Add(share);
    share.credentials.available = true;
    Shares().Modify("\\\\server\\old", share);

    const auto added = OnlyRequestOf<BackupMessages::AddShareRequest>("AddShare");
    EXPECT_EQ("\\\\server\\data", added.share().path());
    EXPECT_EQ("CORP", added.share().domain());
    EXPECT_EQ("backup", added.share().username());
    EXPECT_EQ("s3cret!", added.share().password());
    EXPECT_TRUE(added.share().has_available());
    EXPECT_FALSE(added.share().available());
    EXPECT_TRUE(added.share().unknown_fields().empty());

    const auto modified = OnlyRequestOf<BackupMessages::ModifyShareRequest>("ModifyShare");
    EXPECT_EQ("\\\\server\\old", modified.oldpath());
    EXPECT_EQ("\\\\server\\data", modified.share().path());
    EXPECT_TRUE(modified.share().available());

    // The password must not appear in any log line, even though both requests carried it.
    EXPECT_FALSE(logger.AnyContains("s3cret!"));
}

// Replies to CheckShare are queued in order: the first check gets available true and the second
// false. The paths show that nothing is normalised: forward slashes, an empty path that is still
// sent as present, and the surrounding spaces in Remove all go out as given.
TEST_F(ShareListTest, RemoveAndCheckSendThePathUnchangedAndCheckReturnsTheAnswer) {
    BackupMessages::CheckShareResponse available;
    available.set_available(true);
    Service().Reply("CheckShare", available);
    EXPECT_TRUE(Shares().Check("//host/share").available);
    BackupMessages::CheckShareResponse unavailable;
    unavailable.set_available(false);
    Service().Reply("CheckShare", unavailable);
    EXPECT_FALSE(Shares().Check("").available);
    Shares().Remove(" \\\\host\\share ");

    const auto checks = RequestsOf<BackupMessages::CheckShareRequest>("CheckShare");
    ASSERT_EQ(2u, checks.size());
    EXPECT_EQ("//host/share", checks[0].path());
    EXPECT_TRUE(checks[1].has_path());
    EXPECT_EQ("", checks[1].path());
    EXPECT_EQ(" \\\\host\\share ", OnlyRequestOf<BackupMessages::RemoveShareRequest>("RemoveShare").path());
}

// Only the second share is marked available; the first leaves the flag unset, so reading it as
// false shows the default for an absent flag.
TEST_F(ShareListTest, EnumerateYieldsSharesInReplyOrderWithAbsentAvailabilityAsFalse) {
    BackupMessages::EnumerateSharesResponse reply;
    *reply.add_shares() = ShareMessage("\\\\a\\one");
    *reply.add_shares() = ShareMessage("\\\\b\\two");
    reply.mutable_shares(1)->set_available(true);
    Service().Reply("EnumerateShares", reply);

    std::unique_ptr<NetworkShareEnumerator> shares = Shares().Enumerate();
    NetworkShareInfo share;
    // secondFlag is preset to true so that the test can see Next reset it from the reply instead
    // of keeping the caller's value.
    share.credentials.secondFlag = true;
    ASSERT_TRUE(shares->Next(share));
    EXPECT_EQ("\\\\a\\one", share.path);
    EXPECT_EQ("CORP", share.credentials.domain);
    EXPECT_EQ("backup", share.credentials.userName);
    EXPECT_EQ("secret-\\\\a\\one", share.credentials.password);
    EXPECT_FALSE(share.credentials.available);
    EXPECT_FALSE(share.credentials.secondFlag);
    ASSERT_TRUE(shares->Next(share));
    EXPECT_EQ("\\\\b\\two", share.path);
    EXPECT_TRUE(share.credentials.available);
    // After the last share, Next returns false and leaves the record as the last share filled it.
    EXPECT_FALSE(shares->Next(share));
    EXPECT_EQ("\\\\b\\two", share.path);
}

// With no shares in the reply, the first Next already returns false and the caller's path stays
// "mine".
TEST_F(ShareListTest, AnEmptyListLeavesTheCallersRecordAlone) {
    Service().Reply("EnumerateShares", BackupMessages::EnumerateSharesResponse());
    std::unique_ptr<NetworkShareEnumerator> shares = Shares().Enumerate();
    NetworkShareInfo share;
    share.path = "mine";
    EXPECT_FALSE(shares->Next(share));
    EXPECT_EQ("mine", share.path);
}

// The service's code and text reach the caller unchanged; the second failure gives only a code,
// and Enumerate fails at its own call rather than at the first Next.
TEST_F(ShareListTest, ServiceErrorsPassUnchanged) {
    Service().Fail("CheckShare", 601, 1, "unknown share");
    testsupport::ExpectThrows<BackupClientException>([&] { Shares().Check("x"); }, 601, "unknown share");
    Service().Fail("EnumerateShares", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { Shares().Enumerate(); }, 204);
}

}  // namespace
}  // namespace BackupApi
