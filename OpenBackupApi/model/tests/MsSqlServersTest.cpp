// The MS SQL server manager against the in-process service: its delta-restore
// setting, its owning enumeration and its modification, and the client's
// rule that every request makes a new manager.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/MsSqlServers.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using modeltest::PairsReply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Derives user and password from the name, so each field of each enumerated server can be told
// apart in the checks.
BackupData::MsSqlServer ServerMessage(const std::string& name, bool windowsAuthentication) {
    BackupData::MsSqlServer server;
    server.set_name(name);
    server.set_user("sa-" + name);
    server.set_password("secret-" + name);
    server.set_windowsauthentication(windowsAuthentication);
    return server;
}

class MsSqlServersTest : public modeltest::ServiceFixture {
protected:
    // Each test gets a fresh manager before any reply is queued, so building the manager must not
    // reach the service, which the first test checks.
    MsSqlServersTest() : servers(client->GetMsSqlServers()) {}

    std::unique_ptr<MsSqlServers> servers;
};

TEST_F(MsSqlServersTest, EveryRequestMakesANewManagerThatSendsNothing) {
    std::unique_ptr<MsSqlServers> second(client->GetMsSqlServers());
    // Two requests give two distinct objects, both owned by the test through unique_ptr.
    EXPECT_NE(servers.get(), second.get());
    EXPECT_TRUE(Service().Calls().empty());
}

TEST_F(MsSqlServersTest, TheFirstDeltaRestorePairDecidesAndOnlyExactlyOneIsTrue) {
    struct Case {
        const char* name;
        Pairs pairs;
        bool expected;
    };
    // Read together the cases say: the key must match MsSqlDeltaRestore exactly, case and blanks
    // included; only the value text "1" is true, so "true", " 1", "01" and "" are false; and when
    // the key repeats, the first pair decides, so 0 then 1 is false and 1 then 0 is true.
    const Case cases[] = {
        {"NoPairs", {}, false},
        {"OtherKeysOnly",
         {{"MsSqlDeltaRestoreX", "1"}, {"msSqlDeltaRestore", "1"}, {" MsSqlDeltaRestore", "1"}},
         false},
        {"One", {{"Other", "0"}, {"MsSqlDeltaRestore", "1"}}, true},
        {"Zero", {{"MsSqlDeltaRestore", "0"}}, false},
        {"TrueText", {{"MsSqlDeltaRestore", "true"}}, false},
        {"Padded", {{"MsSqlDeltaRestore", " 1"}}, false},
        {"LeadingZero", {{"MsSqlDeltaRestore", "01"}}, false},
        {"Empty", {{"MsSqlDeltaRestore", ""}}, false},
        {"FirstZeroThenOne", {{"MsSqlDeltaRestore", "0"}, {"MsSqlDeltaRestore", "1"}}, false},
        {"FirstOneThenZero", {{"MsSqlDeltaRestore", "1"}, {"MsSqlDeltaRestore", "0"}}, true},
    };
    for (const Case& c : cases) {
        // A new reply is queued for each case because every GetDeltaRestore call sends its own
        // EnumerateSettings request; a reused earlier answer would make the "One" case fail.
        Service().Reply("EnumerateSettings", PairsReply(c.pairs));
        EXPECT_EQ(c.expected, servers->GetDeltaRestore()) << c.name;
    }
    // Every one of those requests names the settings path "Local".
    for (const auto& request : RequestsOf<BackupMessages::EnumerateSettingsRequest>("EnumerateSettings")) {
        EXPECT_EQ("Local", request.path());
    }
}

TEST_F(MsSqlServersTest, SetDeltaRestoreSendsTheOnePairWithoutReadingFirst) {
    servers->SetDeltaRestore(true);
    servers->SetDeltaRestore(false);
    // Each set is one SaveSettings request carrying a single pair, value "1" for true and "0" for
    // false, with the value field explicitly present.
    const auto saved = RequestsOf<BackupMessages::SaveSettingsRequest>("SaveSettings");
    ASSERT_EQ(2u, saved.size());
    const char* values[] = {"1", "0"};
    for (std::size_t i = 0; i < saved.size(); ++i) {
        ASSERT_EQ(1, saved[i].pairs_size());
        EXPECT_EQ("MsSqlDeltaRestore", saved[i].pairs(0).key());
        EXPECT_TRUE(saved[i].pairs(0).has_value());
        EXPECT_EQ(values[i], saved[i].pairs(0).value());
    }
    // No EnumerateSettings request precedes either save.
    EXPECT_EQ((std::vector<std::string>{"SaveSettings", "SaveSettings"}), Service().Methods());
}

TEST_F(MsSqlServersTest, EnumerateServersHandsOutOwnedItemsInReplyOrder) {
    BackupMessages::EnumerateMsSqlServersResponse reply;
    *reply.add_servers() = ServerMessage("first", true);
    *reply.add_servers() = ServerMessage("second", false);
    *reply.add_servers() = ServerMessage("third", false);
    Service().Reply("EnumerateMsSqlServers", reply);

    std::unique_ptr<Iterator<MsSqlServer>> items(servers->EnumerateServers());
    ASSERT_TRUE(items->Next());
    // Taking an item with unique_ptr transfers it to the test, so it must stay valid after the
    // iterator and the manager are destroyed below.
    std::unique_ptr<MsSqlServer> taken(items->Current());
    EXPECT_STREQ("first", taken->GetName());
    EXPECT_STREQ("sa-first", taken->GetUser());
    EXPECT_STREQ("secret-first", taken->GetPassword());
    EXPECT_TRUE(taken->GetWindowsAuthentication());
    ASSERT_TRUE(items->Next());
    EXPECT_STREQ("second", items->Current()->GetName());
    delete items->Current();
    // The third, never taken, goes with the iterator; the first outlives it
    // and the manager.
    items.reset();
    servers.reset();
    EXPECT_STREQ("first", taken->GetName());
}

TEST_F(MsSqlServersTest, AnEmptyListGivesAnEmptyIterator) {
    Service().Reply("EnumerateMsSqlServers", BackupMessages::EnumerateMsSqlServersResponse());
    std::unique_ptr<Iterator<MsSqlServer>> items(servers->EnumerateServers());
    EXPECT_FALSE(items->Next());
    // With no item to show, Current yields nullptr rather than throwing.
    EXPECT_EQ(nullptr, items->Current());
}

TEST_F(MsSqlServersTest, ModifyServerSendsTheFourValuesAndReturnsThemWhateverTheServiceHolds) {
    BackupMessages::EnumerateMsSqlServersResponse reply;
    *reply.add_servers() = ServerMessage("sql01", false);
    // The queued enumeration holds other user and password texts for sql01, yet the item reports
    // the arguments, and only one call is made, so ModifyServer builds its result from what it
    // sent.
    Service().Reply("EnumerateMsSqlServers", reply);

    std::unique_ptr<MsSqlServer> item(servers->ModifyServer("sql01", "backup", "pass word", true));
    EXPECT_STREQ("sql01", item->GetName());
    EXPECT_STREQ("backup", item->GetUser());
    EXPECT_STREQ("pass word", item->GetPassword());
    EXPECT_TRUE(item->GetWindowsAuthentication());

    const auto request = OnlyRequestOf<BackupMessages::ModifyMsSqlServerRequest>("ModifyMsSqlServer");
    // IsInitialized confirms that every required field of the server message was set before
    // sending.
    EXPECT_TRUE(request.server().IsInitialized());
    EXPECT_EQ("sql01", request.server().name());
    EXPECT_EQ("backup", request.server().user());
    EXPECT_EQ("pass word", request.server().password());
    EXPECT_TRUE(request.server().windowsauthentication());
    // The password must not appear in any log line written during the call.
    EXPECT_FALSE(logger.AnyContains("pass word"));

    // The item's setters change only the item.
    item->SetName("renamed");
    item->SetUser("u");
    item->SetPassword("p");
    item->SetWindowsAuthentication(false);
    EXPECT_STREQ("renamed", item->GetName());
    EXPECT_STREQ("u", item->GetUser());
    EXPECT_STREQ("p", item->GetPassword());
    EXPECT_FALSE(item->GetWindowsAuthentication());
    // After the four setters the service has still seen only the one ModifyMsSqlServer call.
    EXPECT_EQ(1u, Service().Calls().size());
}

TEST_F(MsSqlServersTest, NullTextsAreRejectedBeforeAnythingIsSentOrChanged) {
    // Each null argument throws invalid-argument before any request; the delete would free an item
    // only if one were returned.
    testsupport::ExpectInvalidArgument([&] { delete servers->ModifyServer(nullptr, "u", "p", false); });
    testsupport::ExpectInvalidArgument([&] { delete servers->ModifyServer("n", nullptr, "p", false); });
    testsupport::ExpectInvalidArgument([&] { delete servers->ModifyServer("n", "u", nullptr, false); });
    EXPECT_TRUE(Service().Calls().empty());

    // A rejected setter must leave the item's earlier value in place, as the checks after the
    // three setters show.
    std::unique_ptr<MsSqlServer> item(servers->ModifyServer("n", "u", "p", false));
    testsupport::ExpectInvalidArgument([&] { item->SetName(nullptr); });
    testsupport::ExpectInvalidArgument([&] { item->SetUser(nullptr); });
    testsupport::ExpectInvalidArgument([&] { item->SetPassword(nullptr); });
    EXPECT_STREQ("n", item->GetName());
    EXPECT_STREQ("u", item->GetUser());
    EXPECT_STREQ("p", item->GetPassword());
}

TEST_F(MsSqlServersTest, ServiceErrorsPassUnchangedAndMakeNothing) {
    // The error code the service returns reaches the caller unchanged inside a
    // BackupClientException, for a modification and for a settings read alike; no item comes back
    // to delete.
    Service().Fail("ModifyMsSqlServer", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { delete servers->ModifyServer("n", "u", "p", false); }, 601);
    Service().Fail("EnumerateSettings", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { servers->GetDeltaRestore(); }, 204);
}

}  // namespace
}  // namespace BackupApi
