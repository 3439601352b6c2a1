// The Sims settings against the in-process service: a record read whole and
// written whole, the optional paths included.

#include <memory>
#include <string>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/SimsSettings.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// Every field set to a text that names it; the optional paths left out.
BackupData::SimsSettings SettingsMessage() {
    BackupData::SimsSettings settings;
    settings.set_simsserver("sims-server");
    settings.set_simsdatabase("sims-db");
    settings.set_simsuser("sims-user");
    settings.set_simspassword("sims-pa55");
    settings.set_simspathtodba("C:\\sims\\dba");
    // The backup-master flag is set to true so that reading it back cannot be confused with a
    // false default.
    settings.set_simsbackupmaster(true);
    settings.set_simsdiscover("discover");
    settings.set_simspathtodiscover("C:\\discover");
    settings.set_fmsserver("fms-server");
    settings.set_fmsdatabase("fms-db");
    settings.set_fmsuser("fms-user");
    settings.set_fmspassword("fms-pa55");
    settings.set_fmspathtodba("C:\\fms\\dba");
    return settings;
}

class SimsSettingsTest : public modeltest::ServiceFixture {
protected:
    // The constructor queues the GetSimsSettings reply before any test body runs, so every Get in
    // a test receives SettingsMessage; creating sims sends nothing by itself.
    SimsSettingsTest() : sims(client->GetSimsSettings()) {
        BackupMessages::GetSimsSettingsResponse reply;
        *reply.mutable_settings() = SettingsMessage();
        Service().Reply("GetSimsSettings", reply);
    }

    // The fixture owns this object; each GetSimsSettings call hands the caller a new object that
    // the caller must delete.
    std::unique_ptr<SimsSettingsInterface> sims;
};

// A second settings object is a separate allocation, and making it sends no request.
TEST_F(SimsSettingsTest, EveryRequestMakesANewObjectThatSendsNothing) {
    std::unique_ptr<SimsSettingsInterface> second(client->GetSimsSettings());
    EXPECT_NE(sims.get(), second.get());
    EXPECT_TRUE(Service().Calls().empty());
}

// The two paths the message lacks read as empty C strings rather than null, so EXPECT_STREQ can
// compare them.
TEST_F(SimsSettingsTest, GetReadsEveryFieldAndAbsentPathsAsEmpty) {
    std::unique_ptr<SimsSettingsRecordInterface> record(sims->Get());
    EXPECT_STREQ("sims-user", record->GetSimsUser());
    EXPECT_STREQ("sims-pa55", record->GetSimsPassword());
    EXPECT_STREQ("sims-server", record->GetSimsServer());
    EXPECT_STREQ("sims-db", record->GetSimsDatabase());
    EXPECT_STREQ("C:\\sims\\dba", record->GetSimsPathToDba());
    EXPECT_STREQ("", record->GetSimsPathToSharedDirectory());
    EXPECT_STREQ("", record->GetSimsPathToDms());
    EXPECT_STREQ("discover", record->GetSimsDiscover());
    EXPECT_STREQ("C:\\discover", record->GetSimsPathToDiscover());
    EXPECT_STREQ("fms-user", record->GetFmsUser());
    EXPECT_STREQ("fms-pa55", record->GetFmsPassword());
    EXPECT_STREQ("fms-server", record->GetFmsServer());
    EXPECT_STREQ("fms-db", record->GetFmsDatabase());
    EXPECT_STREQ("C:\\fms\\dba", record->GetFmsPathToDba());
    EXPECT_TRUE(record->GetSimsBackupMaster());
}

// Thirteen fields come from SettingsMessage, and the two optional paths go back as present empty
// strings. For that reason the expected message sets them explicitly before the serialized bytes
// are compared, which checks every value and every presence bit at once. "pa55" appears in both
// passwords, so the log check covers each of them.
TEST_F(SimsSettingsTest, SetOfAnUnchangedRecordSendsBackTheFifteenValues) {
    std::unique_ptr<SimsSettingsRecordInterface> record(sims->Get());
    sims->Set(*record);
    const auto request = OnlyRequestOf<BackupMessages::SetSimsSettingsRequest>("SetSimsSettings");
    BackupData::SimsSettings expected = SettingsMessage();
    expected.set_simspathtoshareddirectory("");
    expected.set_simspathtodms("");
    EXPECT_TRUE(request.settings().has_simspathtoshareddirectory());
    EXPECT_TRUE(request.settings().has_simspathtodms());
    EXPECT_EQ(expected.SerializeAsString(), request.settings().SerializeAsString());
    EXPECT_FALSE(logger.AnyContains("pa55"));
}

// The two records from separate Gets are independent: changing the first record's password leaves
// the second unchanged. Set sends the changed values, keeps the untouched ones such as the FMS
// password, and sends a false backup-master flag as present.
TEST_F(SimsSettingsTest, SetSendsWhatTheSettersChangedAndTwoGetsAreIndependent) {
    std::unique_ptr<SimsSettingsRecordInterface> first(sims->Get());
    std::unique_ptr<SimsSettingsRecordInterface> second(sims->Get());
    first->SetSimsPassword("changed");
    first->SetSimsPathToDms("\\\\dms\\share");
    first->SetSimsBackupMaster(false);
    EXPECT_STREQ("sims-pa55", second->GetSimsPassword());
    sims->Set(*first);
    const auto request = OnlyRequestOf<BackupMessages::SetSimsSettingsRequest>("SetSimsSettings");
    EXPECT_EQ("changed", request.settings().simspassword());
    EXPECT_EQ("\\\\dms\\share", request.settings().simspathtodms());
    EXPECT_TRUE(request.settings().has_simsbackupmaster());
    EXPECT_FALSE(request.settings().simsbackupmaster());
    EXPECT_EQ("fms-pa55", request.settings().fmspassword());
}

// A default-constructed record has empty texts and a false flag. A null setter argument throws an
// invalid-argument error and keeps the previous value, here "kept".
TEST_F(SimsSettingsTest, NullTextsAreRejectedAndChangeNothing) {
    SimsSettingsRecord record;
    record.SetFmsUser("kept");
    testsupport::ExpectInvalidArgument([&] { record.SetFmsUser(nullptr); });
    testsupport::ExpectInvalidArgument([&] { record.SetSimsPassword(nullptr); });
    EXPECT_STREQ("kept", record.GetFmsUser());
    EXPECT_STREQ("", record.GetSimsPassword());
    EXPECT_FALSE(record.GetSimsBackupMaster());
}

// Get's result is deleted at once so that no record leaks if the call returns; Set receives a
// temporary default record, because only the failure code matters here.
TEST_F(SimsSettingsTest, ServiceErrorsPassUnchanged) {
    Service().Fail("GetSimsSettings", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { delete sims->Get(); }, 601);
    Service().Fail("SetSimsSettings", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { sims->Set(SimsSettingsRecord()); }, 204);
}

}  // namespace
}  // namespace BackupApi
