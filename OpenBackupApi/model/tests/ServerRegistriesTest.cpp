// The MySQL, Oracle and VMware server registries against the in-process
// service: one typed suite, since the three share one shape and differ only
// in their records and messages.

#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/MySqlServers.h"
#include "OpenBackupApi/model/OracleServers.h"
#include "OpenBackupApi/model/VMWareServers.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// What the suite needs of one registry: its types, its method names, the
// client's factory, a sample record with the wire message it must become,
// and a text of every field of a record for comparisons.
struct MySqlKind {
    using Manager = MySqlServers;
    using Enumerator = MySqlServerEnumerator;
    using Record = MySqlServerInfo;
    using Message = BackupData::MySqlServer;
    using AddRequest = BackupMessages::AddMySqlServerRequest;
    using RemoveRequest = BackupMessages::RemoveMySqlServerRequest;
    using ModifyRequest = BackupMessages::ModifyMySqlServerRequest;
    using EnumerateResponse = BackupMessages::EnumerateMySqlServersResponse;
    // This is the middle of each method name: Method("Add") gives "AddMySqlServer" and
    // EnumerateMethod() gives "EnumerateMySqlServers".
    static constexpr const char* kMethodPart = "MySqlServer";
    // Tests compare the returned pointer across calls to show that the client keeps a single
    // manager.
    static Manager* Of(BackupClient& client) { return client.GetMySqlServers(); }
    static Record Sample(const std::string& name) {
        Record record;
        record.name = name;
        record.credentials = MySqlCredentials("user-" + name, "secret-" + name);
        record.pathToLocalBackupFolder = "D:\\dumps\\" + name;
        // 4000000000 is above INT32_MAX (2147483647), so a port that wrapped to a negative value
        // would change the serialized bytes compared against Wire.
        record.port = 4000000000u;  // above the signed range
        return record;
    }
    // The exact message that Sample(name) must become; tests compare serialized bytes, so the
    // fields set and their values must match Sample one for one.
    static Message Wire(const std::string& name) {
        Message message;
        message.set_name(name);
        message.set_user("user-" + name);
        message.set_password("secret-" + name);
        message.set_pathtolocalbackupfolder("D:\\dumps\\" + name);
        message.set_port(4000000000u);
        return message;
    }
    // Joins every field with '|' so that two records compare as a single string.
    static std::string Text(const Record& r) {
        return r.name + "|" + r.credentials.user + "|" + r.credentials.password + "|" + r.pathToLocalBackupFolder +
               "|" + std::to_string(r.port);
    }
};

// Oracle records have no port, so Sample, Wire and Text use only four fields.
struct OracleKind {
    using Manager = OracleServers;
    using Enumerator = OracleServerEnumerator;
    using Record = OracleServerInfo;
    using Message = BackupData::OracleServer;
    using AddRequest = BackupMessages::AddOracleServerRequest;
    using RemoveRequest = BackupMessages::RemoveOracleServerRequest;
    using ModifyRequest = BackupMessages::ModifyOracleServerRequest;
    using EnumerateResponse = BackupMessages::EnumerateOracleServersResponse;
    static constexpr const char* kMethodPart = "OracleServer";
    static Manager* Of(BackupClient& client) { return client.GetOracleServers(); }
    static Record Sample(const std::string& name) {
        Record record;
        record.name = name;
        record.credentials = OracleCredentials("user-" + name, "secret-" + name);
        record.pathToLocalBackupFolder = "E:\\ora\\" + name;
        return record;
    }
    static Message Wire(const std::string& name) {
        Message message;
        message.set_name(name);
        message.set_user("user-" + name);
        message.set_password("secret-" + name);
        message.set_pathtolocalbackupfolder("E:\\ora\\" + name);
        return message;
    }
    static std::string Text(const Record& r) {
        return r.name + "|" + r.credentials.user + "|" + r.credentials.password + "|" + r.pathToLocalBackupFolder;
    }
};

// The VMware port lives inside the credentials and there is no local backup folder.
struct VMWareKind {
    using Manager = VMWareServers;
    using Enumerator = VMWareServerEnumerator;
    using Record = VMWareServerInfo;
    using Message = BackupData::VMWareServer;
    using AddRequest = BackupMessages::AddVMWareServerRequest;
    using RemoveRequest = BackupMessages::RemoveVMWareServerRequest;
    using ModifyRequest = BackupMessages::ModifyVMWareServerRequest;
    using EnumerateResponse = BackupMessages::EnumerateVMWareServersResponse;
    static constexpr const char* kMethodPart = "VMWareServer";
    static Manager* Of(BackupClient& client) { return client.GetVMWareServers(); }
    static Record Sample(const std::string& name) {
        Record record;
        record.name = name;
        // The negative port -443 checks that the value travels signed and unchanged.
        record.credentials = VMWareCredentials("user-" + name, "secret-" + name, -443);
        return record;
    }
    static Message Wire(const std::string& name) {
        Message message;
        message.set_name(name);
        message.set_user("user-" + name);
        message.set_password("secret-" + name);
        message.set_port(-443);
        return message;
    }
    static std::string Text(const Record& r) {
        return r.name + "|" + r.credentials.user + "|" + r.credentials.password + "|" +
               std::to_string(r.credentials.port);
    }
};

template <class Kind>
class ServerRegistriesTest : public modeltest::ServiceFixture {
protected:
    using Record = typename Kind::Record;

    // Dereferences the client, so it must not be called after client.reset().
    typename Kind::Manager& Manager() { return *Kind::Of(*client); }
    static std::string Method(const char* verb) { return std::string(verb) + Kind::kMethodPart; }
    // The plural "s" is appended after the kind, e.g. "EnumerateOracleServers".
    static std::string EnumerateMethod() { return std::string("Enumerate") + Kind::kMethodPart + "s"; }

    // Scripts one enumeration reply holding Wire(name) for each name, in the given order.
    void ReplyWith(const std::vector<std::string>& names) {
        typename Kind::EnumerateResponse reply;
        for (const std::string& name : names) *reply.add_servers() = Kind::Wire(name);
        Service().Reply(EnumerateMethod(), reply);
    }
    // Every record an enumeration yields, as texts.
    std::vector<std::string> Listed() {
        // Each call starts a new enumeration, and so sends a new request to the service.
        std::unique_ptr<typename Kind::Enumerator> servers = Manager().Enumerate();
        std::vector<std::string> texts;
        // A single record is reused across Next calls, so Text reads whatever the latest Next left
        // in it.
        Record record;
        while (servers->Next(record)) texts.push_back(Kind::Text(record));
        return texts;
    }
};

using Kinds = ::testing::Types<MySqlKind, OracleKind, VMWareKind>;
// Each typed test runs once for every kind in Kinds.
TYPED_TEST_SUITE(ServerRegistriesTest, Kinds);

TYPED_TEST(ServerRegistriesTest, TheClientMakesOneManagerAndSendsNothingForIt) {
    // Manager returns a reference, so its address is what gets compared.
    auto* first = &this->Manager();
    EXPECT_EQ(first, &this->Manager());
    EXPECT_TRUE(this->Service().Calls().empty());
}

TYPED_TEST(ServerRegistriesTest, AddAndModifySendEveryFieldAndNeverLogThePassword) {
    this->Manager().Add(TypeParam::Sample("alpha"));
    // Modify takes the old name separately from the new record; it travels as old_server.
    this->Manager().Modify("old name", TypeParam::Sample("beta"));

    // "this->template" is needed because OnlyRequestOf is a member template of a dependent base
    // class.
    const auto added = this->template OnlyRequestOf<typename TypeParam::AddRequest>(this->Method("Add"));
    EXPECT_TRUE(added.server().IsInitialized());  // every field present
    // Comparing serialized bytes checks the presence and value of every field at once, including
    // the unsigned and negative ports.
    EXPECT_EQ(TypeParam::Wire("alpha").SerializeAsString(), added.server().SerializeAsString());
    const auto modified = this->template OnlyRequestOf<typename TypeParam::ModifyRequest>(this->Method("Modify"));
    EXPECT_EQ("old name", modified.old_server());
    EXPECT_EQ(TypeParam::Wire("beta").SerializeAsString(), modified.server().SerializeAsString());

    EXPECT_FALSE(this->logger.AnyContains("secret-"));
}

TYPED_TEST(ServerRegistriesTest, RemoveSendsTheNameUnchanged) {
    // The names include an empty one, spaces with a backslash, and an embedded NUL built with the
    // length-taking constructor (10 characters), so any truncation at the NUL would show.
    const std::vector<std::string> names = {"db01", "", " spaced \\name ", std::string("nul\0inside", 10)};
    for (const std::string& name : names) this->Manager().Remove(name);
    std::vector<std::string> sent;
    for (const auto& request : this->template RequestsOf<typename TypeParam::RemoveRequest>(this->Method("Remove"))) {
        // has_server holds even for the empty name, so the empty string was sent rather than left
        // out.
        EXPECT_TRUE(request.has_server());
        sent.push_back(request.server());
    }
    EXPECT_EQ(names, sent);
}

TYPED_TEST(ServerRegistriesTest, EnumerateYieldsEveryFieldInReplyOrderAndThenLeavesTheRecordAlone) {
    this->ReplyWith({"one", "two"});
    std::unique_ptr<typename TypeParam::Enumerator> servers = this->Manager().Enumerate();
    typename TypeParam::Record record;
    ASSERT_TRUE(servers->Next(record));
    // Sample and Wire derive the same values from the name, so Text(Sample(name)) is what an
    // enumerated record must read as.
    EXPECT_EQ(TypeParam::Text(TypeParam::Sample("one")), TypeParam::Text(record));
    ASSERT_TRUE(servers->Next(record));
    EXPECT_EQ(TypeParam::Text(TypeParam::Sample("two")), TypeParam::Text(record));
    EXPECT_FALSE(servers->Next(record));
    // A second call past the end still returns false and leaves the last record's values in place.
    EXPECT_FALSE(servers->Next(record));
    EXPECT_EQ(TypeParam::Text(TypeParam::Sample("two")), TypeParam::Text(record));
    // Each enumeration asks the service again, with an empty request.
    this->Listed();
    // Two requests: one from the Enumerate above and one from Listed.
    EXPECT_EQ(2u, this->template RequestsOf<BackupMessages::EmptyRequest>(this->EnumerateMethod()).size());
}

TYPED_TEST(ServerRegistriesTest, EmptyAndVeryLongListsEnumerate) {
    this->ReplyWith({});
    EXPECT_TRUE(this->Listed().empty());

    std::vector<std::string> names;
    // Ten thousand records check that the list is not cut short, and the first and last entries
    // check the order.
    for (int i = 0; i < 10000; ++i) names.push_back("server" + std::to_string(i));
    this->ReplyWith(names);
    const std::vector<std::string> listed = this->Listed();
    ASSERT_EQ(names.size(), listed.size());
    EXPECT_EQ(TypeParam::Text(TypeParam::Sample("server0")), listed.front());
    EXPECT_EQ(TypeParam::Text(TypeParam::Sample("server9999")), listed.back());
}

TYPED_TEST(ServerRegistriesTest, AnEnumeratorOutlivesItsClient) {
    this->ReplyWith({"kept", "left"});
    std::unique_ptr<typename TypeParam::Enumerator> servers = this->Manager().Enumerate();
    // The client is destroyed before Next; the enumerator must still yield its records.
    this->client.reset();
    typename TypeParam::Record record;
    ASSERT_TRUE(servers->Next(record));
    EXPECT_EQ(TypeParam::Text(TypeParam::Sample("kept")), TypeParam::Text(record));
    // The record never taken goes with the enumerator.
}

TYPED_TEST(ServerRegistriesTest, FailuresPassUnchangedAndMakeNothing) {
    // This failure has a code and a message; the Add failure below sets only a code.
    this->Service().Fail(this->EnumerateMethod(), 601, 1, "no such plug-in");
    testsupport::ExpectThrows<BackupClientException>([&] { this->Listed(); }, 601, "no such plug-in");
    this->Service().Fail(this->Method("Add"), 204);
    testsupport::ExpectThrows<BackupClientException>([&] { this->Manager().Add(TypeParam::Sample("x")); }, 204);

    // A listed server without its password lacks a required field: a
    // protocol failure, not a record with a hole.
    typename TypeParam::EnumerateResponse reply;
    *reply.add_servers() = TypeParam::Wire("whole");
    // CopyFrom does the same as the assignment above: both append a whole Wire message.
    reply.add_servers()->CopyFrom(TypeParam::Wire("holed"));
    // Index 1 is the second entry; clearing its password leaves it without a required field.
    reply.mutable_servers(1)->clear_password();
    this->Service().Reply(this->EnumerateMethod(), reply);
    // The test expects the whole enumeration to fail with 102, even though the first entry is
    // whole.
    testsupport::ExpectThrows<BackupClientException>([&] { this->Listed(); }, 102);
}

}  // namespace
}  // namespace BackupApi
