// The archiving schedule manager against the in-process service: what each
// operation sends, how it keeps its records, and the lifetime of the records
// it hands out.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/ArchivingScheduleRecords.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// Builds a complete schedule record in which only id and name vary and every other field is a
// fixed constant, so the enumeration tests can check each getter against the same values; time is
// 3600 * 2 = 7200, which reappears below as "@7200".
BackupData::ArchivingScheduleRecord RecordMessage(int id, const std::string& name) {
    BackupData::ArchivingScheduleRecord record;
    record.set_id(id);
    record.set_name(name);
    record.set_time(3600 * 2);
    record.set_daysofweek(31);
    record.set_workingdays(1);
    // The cast turns the unsigned pattern into a negative int32, and the enumeration test compares
    // against the same cast so both sides hold the identical bits.
    record.set_daysofmonth(static_cast<std::int32_t>(0x80000001u));  // the 1st and the last day
    record.set_weeksofmonth(16);
    record.set_months(0xfff);
    // The plug-in list is tab-terminated text, and the tests expect it back unchanged in both
    // directions.
    record.set_plugins("FsBackupPlugin\tMsSqlBackupPlugin\t");
    record.set_task(5);
    record.set_isactive(true);
    return record;
}

using RecordsResponse = BackupMessages::EnumerateArchivingScheduleRecordsResponse;

// Turns (id, name) pairs into one enumeration reply, keeping the given order, with each record
// filled out by RecordMessage.
RecordsResponse RecordsReply(const std::vector<std::pair<int, std::string>>& records) {
    return modeltest::RecordsReplyOf<RecordsResponse>(records, RecordMessage);
}

// gtest builds this fixture anew for each test, so every test starts with its own client and an
// empty call log on the in-process service.
class ArchivingScheduleRecordsTest : public modeltest::ServiceFixture {
protected:
    // Dereferences the client's pointer because the manager belongs to the client; no test deletes
    // it.
    ArchivingScheduleRecordsInterface& Records() { return *client->GetArchivingScheduleRecords(); }

    // The names an enumeration yields; the records stay the manager's.
    std::vector<std::string> EnumerateNames() { return modeltest::BorrowedNames(Records().Enumerate()); }
    // Ids of every Remove request the service has received so far, in send order. The list grows
    // over the whole test, which the later expectations rely on, e.g. {1, 1, 2} and then {1, 1, 2,
    // 2, 3}.
    std::vector<int> RemovedIds() {
        return RequestIdsOf<BackupMessages::RemoveArchivingScheduleRecordRequest>("RemoveArchivingScheduleRecord");
    }
};

// A default-constructed record needs no service, and null texts are refused with an
// invalid-argument error by both setters and the full constructor instead of being stored.
TEST(ArchivingScheduleRecordTest, TheDefaultRecordIsAnActiveArchivingTaskWithAZeroPeriod) {
    ArchivingScheduleRecord record;
    EXPECT_EQ(0, record.GetId());
    EXPECT_STREQ("", record.GetName());
    EXPECT_EQ(0, record.GetTime());
    EXPECT_EQ(0, record.GetDaysOfWeek());
    EXPECT_EQ(0, record.GetWorkingDays());
    EXPECT_EQ(0, record.GetDaysOfMonth());
    EXPECT_EQ(0, record.GetWeeksOfMonth());
    EXPECT_EQ(0, record.GetMonths());
    EXPECT_STREQ("", record.GetPlugins());
    EXPECT_EQ(5, record.GetTask());
    EXPECT_TRUE(record.GetIsActive());

    testsupport::ExpectInvalidArgument([&] { record.SetName(nullptr); });
    testsupport::ExpectInvalidArgument([&] { record.SetPlugins(nullptr); });
    testsupport::ExpectInvalidArgument([] { ArchivingScheduleRecord(1, nullptr, 0, 0, 0, 0, 0, 0, "", 5, true); });
}

// Asking twice returns the same pointer, and no call reaches the service, so getting the manager
// never sends anything.
TEST_F(ArchivingScheduleRecordsTest, TheClientMakesOneManagerAndSendsNothingForIt) {
    ArchivingScheduleRecordsInterface* first = client->GetArchivingScheduleRecords();
    EXPECT_EQ(first, client->GetArchivingScheduleRecords());
    EXPECT_TRUE(Service().Calls().empty());
}

// The reply holds ids 7 and then 3. The first record is checked field by field against
// RecordMessage's constants and the second only by id, which shows the reply order is kept and not
// sorted by id.
TEST_F(ArchivingScheduleRecordsTest, EnumerateReadsEveryFieldInReplyOrder) {
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{7, "Monthly"}, {3, "Yearly"}}));
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    ArchivingScheduleRecordInterface* record = records->Current();
    EXPECT_EQ(7, record->GetId());
    EXPECT_STREQ("Monthly", record->GetName());
    EXPECT_EQ(7200, record->GetTime());
    EXPECT_EQ(31, record->GetDaysOfWeek());
    EXPECT_EQ(1, record->GetWorkingDays());
    EXPECT_EQ(static_cast<int>(0x80000001u), record->GetDaysOfMonth());
    EXPECT_EQ(16, record->GetWeeksOfMonth());
    EXPECT_EQ(0xfff, record->GetMonths());
    EXPECT_STREQ("FsBackupPlugin\tMsSqlBackupPlugin\t", record->GetPlugins());
    EXPECT_EQ(5, record->GetTask());
    EXPECT_TRUE(record->GetIsActive());
    ASSERT_TRUE(records->Next());
    EXPECT_EQ(3, records->Current()->GetId());
    EXPECT_FALSE(records->Next());
}

// An empty reply yields no names and gives RemoveAll nothing to send; a reply of 10000 records
// then comes through whole and in order, ending with r9999.
TEST_F(ArchivingScheduleRecordsTest, EmptyAndVeryLongLists) {
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({}));
    EXPECT_TRUE(EnumerateNames().empty());
    // RemoveAll sends one Remove for each record the manager holds, so after an empty enumeration
    // it sends none.
    Records().RemoveAll();
    EXPECT_TRUE(RemovedIds().empty());

    std::vector<std::pair<int, std::string>> many;
    for (int i = 0; i < 10000; ++i) many.emplace_back(i, "r" + std::to_string(i));
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply(many));
    const std::vector<std::string> names = EnumerateNames();
    ASSERT_EQ(10000u, names.size());
    EXPECT_EQ("r9999", names.back());
}

// The use the wizard makes of schedule records: walk one enumeration and
// remove each record right after reading it. Remove frees only the record
// just taken, so the records still queued in the iterator stay valid.
TEST_F(ArchivingScheduleRecordsTest, RemovingEachRecordWhileWalkingIsSafe) {
    // The repeated id 2 is deliberate. Each Remove frees only the record just read, so the second
    // record with id 2 is still readable when its turn comes, and it is removed in turn.
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{1, "a"}, {2, "b"}, {2, "b again"}, {3, "c"}}));
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> records(Records().Enumerate());
    std::vector<std::string> read;
    while (records->Next()) {
        ArchivingScheduleRecordInterface* record = records->Current();
        read.push_back(std::string(record->GetName()) + "@" + std::to_string(record->GetTime()));
        // Remove runs while the iterator still queues the later records; the loop depends on those
        // records staying valid.
        Records().Remove(record->GetId());
    }
    // The iterator is deleted before the checks; it owns none of the records, so deleting it frees
    // nothing the manager holds.
    records.reset();
    EXPECT_EQ((std::vector<std::string>{"a@7200", "b@7200", "b again@7200", "c@7200"}), read);
    EXPECT_EQ((std::vector<int>{1, 2, 2, 3}), RemovedIds());
    // Every held record was already removed in the loop, so RemoveAll sends nothing more and the
    // count stays at 4.
    Records().RemoveAll();
    EXPECT_EQ(4u, RemovedIds().size());
}

// The next Enumerate frees the records of the iterators handed out before
// it: the older iterator may still be deleted (it owns nothing), and the new
// one's records are the ones to use.
TEST_F(ArchivingScheduleRecordsTest, TheNextEnumerationFreesTheOlderRecords) {
    // The older iterator has already handed out record 1 before the second Enumerate replaces the
    // held records.
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{1, "a"}, {2, "b"}}));
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> older(Records().Enumerate());
    ASSERT_TRUE(older->Next());
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{3, "c"}}));
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> newer(Records().Enumerate());
    // Deleting the older iterator after the newer Enumerate must still work, because it owns
    // nothing.
    older.reset();
    ASSERT_TRUE(newer->Next());
    EXPECT_STREQ("c", newer->Current()->GetName());
    Records().RemoveAll();
    // Only id 3 is removed, which shows that records 1 and 2 of the older reply are no longer held
    // by the manager.
    EXPECT_EQ(std::vector<int>{3}, RemovedIds());
}

// A successful enumeration first gives the manager a record; the failing one then leaves it
// holding none, so the later RemoveAll sends no Remove.
TEST_F(ArchivingScheduleRecordsTest, FailedEnumerateLeavesNoRecords) {
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{1, "a"}}));
    EnumerateNames();
    Service().Fail("EnumerateArchivingScheduleRecords", 601);
    // ExpectThrows checks that the exception carries the same code the service was told to fail
    // with.
    testsupport::ExpectThrows<BackupClientException>([&] { EnumerateNames(); }, 601);
    Records().RemoveAll();
    EXPECT_TRUE(RemovedIds().empty());
}

// Locally the added record takes its id and name from the reply (40, Stored), while the request
// carries the caller's own values (12, Quarterly); the added record then joins the held set, so
// RemoveAll removes id 40.
TEST_F(ArchivingScheduleRecordsTest, AddSendsTheCallersIdAndEveryFieldAndKeepsTheReply) {
    BackupMessages::AddArchivingScheduleRecordResponse reply;
    *reply.mutable_record() = RecordMessage(40, "Stored");
    Service().Reply("AddArchivingScheduleRecord", reply);

    ArchivingScheduleRecordInterface* added =
        Records().Add(12, "Quarterly", 60, 2, 0, 4, 1, 0x249, "FsBackupPlugin\t", 5, false);
    EXPECT_EQ(40, added->GetId());
    EXPECT_STREQ("Stored", added->GetName());

    const auto request = OnlyRequestOf<BackupMessages::AddArchivingScheduleRecordRequest>("AddArchivingScheduleRecord");
    const BackupData::ArchivingScheduleRecord& sent = request.record();
    // IsInitialized is true only when every required field of the message is set, so this shows
    // that Add leaves none out.
    EXPECT_TRUE(sent.IsInitialized());
    EXPECT_EQ(12, sent.id());
    EXPECT_EQ("Quarterly", sent.name());
    EXPECT_EQ(60, sent.time());
    EXPECT_EQ(2, sent.daysofweek());
    EXPECT_EQ(0, sent.workingdays());
    EXPECT_EQ(4, sent.daysofmonth());
    EXPECT_EQ(1, sent.weeksofmonth());
    EXPECT_EQ(0x249, sent.months());
    EXPECT_EQ("FsBackupPlugin\t", sent.plugins());
    EXPECT_EQ(5, sent.task());
    EXPECT_FALSE(sent.isactive());

    Records().RemoveAll();
    EXPECT_EQ(std::vector<int>{40}, RemovedIds());
}

// Both held records have id 5, yet only the first takes the new values. The local record gets the
// values sent, not the reply's name, and the twin keeps Twin.
TEST_F(ArchivingScheduleRecordsTest, ModifySetsTheLocalRecordToTheValuesSent) {
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{5, "Old"}, {5, "Twin"}}));
    BackupMessages::ModifyArchivingScheduleRecordResponse reply;
    *reply.mutable_record() = RecordMessage(5, "What the service says");
    Service().Reply("ModifyArchivingScheduleRecord", reply);
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    ArchivingScheduleRecordInterface* first = records->Current();
    ASSERT_TRUE(records->Next());
    ArchivingScheduleRecordInterface* twin = records->Current();

    // Texts taken from the record itself are safe arguments.
    first->SetPlugins("SimsBackupPlugin\t");
    // The plugins argument points into the very record that Modify overwrites; the check on
    // GetPlugins below shows that the text survives the update intact.
    Records().Modify(5, "New", 90, 64, 2, 8, 4, 2, first->GetPlugins(), 6, false);
    EXPECT_EQ(5, first->GetId());
    EXPECT_STREQ("New", first->GetName());
    EXPECT_EQ(90, first->GetTime());
    EXPECT_EQ(64, first->GetDaysOfWeek());
    EXPECT_EQ(2, first->GetWorkingDays());
    EXPECT_EQ(8, first->GetDaysOfMonth());
    EXPECT_EQ(4, first->GetWeeksOfMonth());
    EXPECT_EQ(2, first->GetMonths());
    EXPECT_STREQ("SimsBackupPlugin\t", first->GetPlugins());
    EXPECT_EQ(6, first->GetTask());
    EXPECT_FALSE(first->GetIsActive());
    EXPECT_STREQ("Twin", twin->GetName());

    const auto request =
        OnlyRequestOf<BackupMessages::ModifyArchivingScheduleRecordRequest>("ModifyArchivingScheduleRecord");
    EXPECT_TRUE(request.record().IsInitialized());
    EXPECT_EQ("New", request.record().name());
    EXPECT_EQ("SimsBackupPlugin\t", request.record().plugins());
}

// The reply names id 6 and no held record has it. Record 5 keeps its name, the request still
// carries 6, and RemoveAll sends only 5, so Modify adds no record locally.
TEST_F(ArchivingScheduleRecordsTest, ModifyWithoutALocalMatchChangesNothingLocally) {
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{5, "Kept"}}));
    BackupMessages::ModifyArchivingScheduleRecordResponse reply;
    *reply.mutable_record() = RecordMessage(6, "Other");
    Service().Reply("ModifyArchivingScheduleRecord", reply);
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    Records().Modify(6, "Other", 1, 1, 1, 1, 1, 1, "", 5, false);
    EXPECT_EQ(5, records->Current()->GetId());
    EXPECT_STREQ("Kept", records->Current()->GetName());
    EXPECT_EQ(6, OnlyRequestOf<BackupMessages::ModifyArchivingScheduleRecordRequest>("ModifyArchivingScheduleRecord")
                     .record()
                     .id());
    Records().RemoveAll();
    EXPECT_EQ(std::vector<int>{5}, RemovedIds());
}

// A failing Modify or Remove throws with the service's code and leaves the held record as it was.
TEST_F(ArchivingScheduleRecordsTest, FailedRemoveAndModifyChangeNothingAndRemoveAllStopsAtTheFailure) {
    Service().Reply("EnumerateArchivingScheduleRecords", RecordsReply({{1, "a"}, {2, "b"}, {3, "c"}}));
    std::unique_ptr<Iterator<ArchivingScheduleRecordInterface>> records(Records().Enumerate());
    ASSERT_TRUE(records->Next());
    ArchivingScheduleRecordInterface* first = records->Current();
    Service().Fail("ModifyArchivingScheduleRecord", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { Records().Modify(1, "x", 0, 0, 0, 0, 0, 0, "", 5, true); },
                                                     601);
    EXPECT_STREQ("a", first->GetName());

    Service().Fail("RemoveArchivingScheduleRecord", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { Records().Remove(1); }, 204);
    EXPECT_STREQ("a", first->GetName());

    // A failure stops RemoveAll at once: nothing more is sent, and the
    // records not yet removed stay held.
    Records().Remove(1);
    Service().Fail("RemoveArchivingScheduleRecord", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { Records().RemoveAll(); }, 204);
    // The log holds the failed Remove(1), the successful Remove(1) and the failed Remove(2). The
    // failure affects only that one call: the next RemoveAll sends 2 again, then 3.
    EXPECT_EQ((std::vector<int>{1, 1, 2}), RemovedIds());
    Records().RemoveAll();
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 3}), RemovedIds());
}

// A null name or plugins text is refused with invalid argument by both Add and Modify, and the
// empty call log shows that the check happens before anything is sent.
TEST_F(ArchivingScheduleRecordsTest, NullTextsAreRejectedBeforeAnythingIsSent) {
    testsupport::ExpectInvalidArgument([&] { Records().Add(1, nullptr, 0, 0, 0, 0, 0, 0, "", 5, true); });
    testsupport::ExpectInvalidArgument([&] { Records().Add(1, "n", 0, 0, 0, 0, 0, 0, nullptr, 5, true); });
    testsupport::ExpectInvalidArgument([&] { Records().Modify(1, nullptr, 0, 0, 0, 0, 0, 0, "", 5, true); });
    testsupport::ExpectInvalidArgument([&] { Records().Modify(1, "n", 0, 0, 0, 0, 0, 0, nullptr, 5, true); });
    EXPECT_TRUE(Service().Calls().empty());
}

}  // namespace
}  // namespace BackupApi
