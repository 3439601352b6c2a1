/*
 * Tests the schedule-records manager against the fixture's scripted service. Service().Reply sets
 * a method's answer, Service().Fail makes it fail with a code, and the fixture reads back the
 * requests sent. Enumerate replaces the records the manager holds, and Add and Modify keep the
 * held records in step with what was sent. RemoveAll sends one removal per held record, in held
 * order. Null texts are refused before any call.
 */
#include "OpenBackupApi/model/ScheduleRecords.h"

#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// Every field except id and name gets a fixed value. The time 22:30 is 3600*22 + 60*30 = 81000
// seconds.
BackupData::ScheduleRecord RecordMessage(int id, const std::string& name) {
    BackupData::ScheduleRecord record;
    record.set_id(id);
    record.set_name(name);
    record.set_time(3600 * 22 + 60 * 30);
    record.set_daysofweek(127);
    record.set_plugins("FsBackupPlugin\t");
    record.set_task(1);
    record.set_isactive(true);
    record.set_prescriptid(2);
    record.set_postscriptid(3);
    return record;
}

// Builds one record per (id, name) pair, in the given order, through RecordMessage.
BackupMessages::EnumerateScheduleRecordResponse RecordsReply(const std::vector<std::pair<int, std::string>>& records) {
    return modeltest::RecordsReplyOf<BackupMessages::EnumerateScheduleRecordResponse>(records, RecordMessage);
}

class ScheduleRecordsTest : public modeltest::ServiceFixture {
protected:
    ScheduleRecordsInterface& Records() { return *client->GetScheduleRecords(); }

    // The names an enumeration yields; the records stay the manager's.
    std::vector<std::string> EnumerateNames() { return modeltest::BorrowedNames(Records().Enumerate()); }
    // Ids of every RemoveScheduleRecord request, in send order, including failed ones.
    std::vector<int> RemovedIds() {
        return RequestIdsOf<BackupMessages::RemoveScheduleRecordRequest>("RemoveScheduleRecord");
    }
};

TEST_F(ScheduleRecordsTest, TheClientMakesOneManagerAndSendsNothingForIt) {
    ScheduleRecordsInterface* first = client->GetScheduleRecords();
    // Repeated calls return the same manager pointer, and creating it sends no request.
    EXPECT_EQ(first, client->GetScheduleRecords());
    EXPECT_TRUE(Service().Calls().empty());
}

TEST_F(ScheduleRecordsTest, EnumerateReadsEveryFieldInReplyOrder) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{7, "Nightly"}, {3, "Weekly"}}));
    std::unique_ptr<Iterator<ScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    ScheduleRecordInterface* record = records->Current();
    EXPECT_EQ(7, record->GetId());
    EXPECT_STREQ("Nightly", record->GetName());
    EXPECT_EQ(3600 * 22 + 60 * 30, record->GetTime());
    EXPECT_EQ(127, record->GetDaysOfWeek());
    EXPECT_STREQ("FsBackupPlugin\t", record->GetPlugins());
    EXPECT_EQ(1, record->GetTask());
    EXPECT_TRUE(record->GetIsActive());
    EXPECT_EQ(2, record->GetPreScriptId());
    EXPECT_EQ(3, record->GetPostScriptId());
    ASSERT_TRUE(records->Next());
    EXPECT_EQ(3, records->Current()->GetId());
    EXPECT_FALSE(records->Next());

    // The iterator owns nothing: the records outlive it, the manager's still.
    records.reset();
    EXPECT_STREQ("Nightly", record->GetName());
}

TEST_F(ScheduleRecordsTest, NoSchedulesGiveAnEmptyIterator) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({}));
    EXPECT_TRUE(EnumerateNames().empty());
    Records().RemoveAll();
    // With nothing held, RemoveAll sends no request.
    EXPECT_TRUE(RemovedIds().empty());
}

TEST_F(ScheduleRecordsTest, ASecondEnumerateReplacesTheRecords) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{1, "a"}, {2, "b"}}));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), EnumerateNames());
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{3, "c"}}));
    // RemoveAll then removes only id 3, so the first enumeration's records are no longer held.
    EXPECT_EQ(std::vector<std::string>{"c"}, EnumerateNames());
    Records().RemoveAll();
    EXPECT_EQ(std::vector<int>{3}, RemovedIds());
}

TEST_F(ScheduleRecordsTest, FailedEnumerateLeavesNoRecords) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{1, "a"}}));
    EnumerateNames();
    // The earlier record "a" is dropped as well. After the thrown 601, RemoveAll has nothing to
    // send.
    Service().Fail("EnumerateScheduleRecords", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { EnumerateNames(); }, 601);
    Records().RemoveAll();
    EXPECT_TRUE(RemovedIds().empty());
}

TEST_F(ScheduleRecordsTest, AddSendsIdZeroAndEveryFieldAndKeepsTheReply) {
    BackupMessages::AddScheduleRecordResponse reply;
    *reply.mutable_record() = RecordMessage(42, "Stored");
    Service().Reply("AddScheduleRecord", reply);

    // Argument order is isActive, name, time, daysOfWeek, plugins, task, preScriptId,
    // postScriptId. The returned record carries the reply's id 42 and name, not the values sent.
    ScheduleRecordInterface* added = Records().Add(false, "Night", 3600, 21, "MySqlBackupPlugin\t", 1, 0, 0);
    EXPECT_EQ(42, added->GetId());
    EXPECT_STREQ("Stored", added->GetName());

    const auto request = OnlyRequestOf<BackupMessages::AddScheduleRecordRequest>("AddScheduleRecord");
    const BackupData::ScheduleRecord& sent = request.record();
    // Fields are present in the request even when they hold 0 or false. The id is always sent as 0
    // for an add.
    EXPECT_TRUE(sent.has_id() && sent.has_isactive() && sent.has_prescriptid() && sent.has_postscriptid());
    EXPECT_EQ(0, sent.id());
    EXPECT_FALSE(sent.isactive());
    EXPECT_EQ("Night", sent.name());
    EXPECT_EQ(3600, sent.time());
    EXPECT_EQ(21, sent.daysofweek());
    EXPECT_EQ("MySqlBackupPlugin\t", sent.plugins());
    EXPECT_EQ(1, sent.task());

    // The added record is held: RemoveAll removes it.
    Records().RemoveAll();
    EXPECT_EQ(std::vector<int>{42}, RemovedIds());
}

TEST_F(ScheduleRecordsTest, ModifySetsTheLocalRecordToTheValuesSent) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{5, "Old"}}));
    BackupMessages::ModifyScheduleRecordResponse reply;
    *reply.mutable_record() = RecordMessage(5, "What the service says");
    Service().Reply("ModifyScheduleRecord", reply);
    std::unique_ptr<Iterator<ScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    ScheduleRecordInterface* record = records->Current();

    // The held record takes the values sent, not the reply's name "What the service says".
    Records().Modify(5, false, "New", 60, 1, "FsBackupPlugin\t", 1, 8, 9);
    EXPECT_STREQ("New", record->GetName());
    EXPECT_FALSE(record->GetIsActive());
    EXPECT_EQ(60, record->GetTime());
    EXPECT_EQ(1, record->GetDaysOfWeek());
    EXPECT_EQ(8, record->GetPreScriptId());
    EXPECT_EQ(9, record->GetPostScriptId());
    const BackupData::ScheduleRecord sent =
        OnlyRequestOf<BackupMessages::ModifyScheduleRecordRequest>("ModifyScheduleRecord").record();
    EXPECT_EQ(5, sent.id());
    EXPECT_EQ("New", sent.name());
    EXPECT_TRUE(sent.has_isactive());
    EXPECT_FALSE(sent.isactive());
}

TEST_F(ScheduleRecordsTest, ModifyWithoutALocalMatchChangesNothingLocally) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{5, "Kept"}}));
    BackupMessages::ModifyScheduleRecordResponse reply;
    *reply.mutable_record() = RecordMessage(6, "x");
    Service().Reply("ModifyScheduleRecord", reply);
    std::unique_ptr<Iterator<ScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());

    Records().Modify(6, true, "Other", 0, 0, "", 1, 0, 0);
    // The request is still sent once for the unheld id 6, while held record 5 keeps its name and
    // id.
    EXPECT_EQ(1u, RequestsOf<BackupMessages::ModifyScheduleRecordRequest>("ModifyScheduleRecord").size());
    EXPECT_STREQ("Kept", records->Current()->GetName());
    EXPECT_EQ(5, records->Current()->GetId());
    Records().RemoveAll();
    EXPECT_EQ(std::vector<int>{5}, RemovedIds());
}

TEST_F(ScheduleRecordsTest, FailedModifyKeepsTheOldValues) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{5, "Old"}}));
    Service().Fail("ModifyScheduleRecord", 601);
    std::unique_ptr<Iterator<ScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    // On a thrown 601 the held record keeps "Old".
    testsupport::ExpectThrows<BackupClientException>(
        [&] { Records().Modify(5, true, "New", 0, 0, "", 1, 0, 0); }, 601);
    EXPECT_STREQ("Old", records->Current()->GetName());
}

TEST_F(ScheduleRecordsTest, RemoveAsksTheServiceEvenForAnUnknownId) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{1, "a"}, {2, "b"}}));
    EnumerateNames();
    // Remove(9) is sent although 9 is not held. RemoveAll then sends only the held 1 and 2.
    Records().Remove(9);
    Records().RemoveAll();
    EXPECT_EQ((std::vector<int>{9, 1, 2}), RemovedIds());
}

TEST_F(ScheduleRecordsTest, DuplicateIdsAreRemovedOneAtATime) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{4, "first"}, {4, "second"}, {6, "third"}}));
    std::unique_ptr<Iterator<ScheduleRecordInterface>> records(Records().Enumerate());
    // Remove(4) drops one of the two id-4 records, so RemoveAll still sends the other 4, then 6.
    Records().Remove(4);
    Records().RemoveAll();
    EXPECT_EQ((std::vector<int>{4, 4, 6}), RemovedIds());
    for (const auto& request : RequestsOf<BackupMessages::RemoveScheduleRecordRequest>("RemoveScheduleRecord")) {
        EXPECT_TRUE(request.has_id());
    }
}

TEST_F(ScheduleRecordsTest, RemoveAllStopsAtTheFirstFailure) {
    Service().Reply("EnumerateScheduleRecords", RecordsReply({{1, "a"}, {2, "b"}, {3, "c"}}));
    EnumerateNames();
    // Remove(1) leaves 2 and 3 held. RemoveAll fails on 2 and throws before sending 3. The second
    // RemoveAll is expected not to throw and sends 2 and 3, giving 1, 2, 2, 3.
    Records().Remove(1);
    Service().Fail("RemoveScheduleRecord", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { Records().RemoveAll(); }, 601);
    // The failed removal kept its record: the next RemoveAll starts with it.
    Records().RemoveAll();
    EXPECT_EQ((std::vector<int>{1, 2, 2, 3}), RemovedIds());
}

TEST_F(ScheduleRecordsTest, NullTextsAreRefusedBeforeAnythingIsSent) {
    // Both name and plugins are checked for Add and Modify. The message names the method and the
    // argument.
    testsupport::ExpectInvalidArgument([&] { Records().Add(true, nullptr, 0, 0, "", 1, 0, 0); },
                                       "BackupApi::ScheduleRecords::Add: argument 'name' must not be null.");
    testsupport::ExpectInvalidArgument([&] { Records().Add(true, "n", 0, 0, nullptr, 1, 0, 0); });
    testsupport::ExpectInvalidArgument([&] { Records().Modify(1, true, nullptr, 0, 0, "", 1, 0, 0); });
    testsupport::ExpectInvalidArgument([&] { Records().Modify(1, true, "n", 0, 0, nullptr, 1, 0, 0); });
    EXPECT_TRUE(Service().Calls().empty());

    // A standalone record starts with id 0 and active. A null SetName or SetPlugins throws and
    // leaves the previous text in place.
    ScheduleRecord record;
    EXPECT_EQ(0, record.GetId());
    EXPECT_TRUE(record.GetIsActive());
    record.SetName("kept");
    testsupport::ExpectInvalidArgument([&] { record.SetName(nullptr); });
    testsupport::ExpectInvalidArgument([&] { record.SetPlugins(nullptr); });
    EXPECT_STREQ("kept", record.GetName());
}

}  // namespace
}  // namespace BackupApi
