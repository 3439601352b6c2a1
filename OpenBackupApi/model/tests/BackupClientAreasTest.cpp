// The client's connection checks and tests, its remaining service questions
// and its area factories, against the in-process service.

#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/ArchivingScheduleRecords.h"
#include "OpenBackupApi/model/ConnectionCheckResult.h"
#include "OpenBackupApi/model/ConnectionTestResult.h"
#include "OpenBackupApi/model/FilterSet.h"
#include "OpenBackupApi/model/MsSqlServers.h"
#include "OpenBackupApi/model/MySqlServers.h"
#include "OpenBackupApi/model/OracleServers.h"
#include "OpenBackupApi/model/ScriptList.h"
#include "OpenBackupApi/model/ShareList.h"
#include "OpenBackupApi/model/SimsSettings.h"
#include "OpenBackupApi/model/VMWareServers.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using BackupClientAreasTest = modeltest::ServiceFixture;

// Shares, scripts, MySQL, Oracle, VMware and schedule managers belong to the client and come back
// as the same pointer each time. Filters, MS SQL servers and SIMS settings are new objects on
// every call, which the caller deletes, here through unique_ptr.
TEST_F(BackupClientAreasTest, ClientOwnedAreasAreMadeOnceAndCallerOwnedOnesEveryTime) {
    EXPECT_EQ(client->GetShares(), client->GetShares());
    EXPECT_EQ(client->GetScripts(), client->GetScripts());
    EXPECT_EQ(client->GetMySqlServers(), client->GetMySqlServers());
    EXPECT_EQ(client->GetOracleServers(), client->GetOracleServers());
    EXPECT_EQ(client->GetVMWareServers(), client->GetVMWareServers());
    EXPECT_EQ(client->GetArchivingScheduleRecords(), client->GetArchivingScheduleRecords());

    std::unique_ptr<FilterSetInterface> filters1(client->GetFilters()), filters2(client->GetFilters());
    std::unique_ptr<MsSqlServers> sql1(client->GetMsSqlServers()), sql2(client->GetMsSqlServers());
    std::unique_ptr<SimsSettingsInterface> sims1(client->GetSimsSettings()), sims2(client->GetSimsSettings());
    EXPECT_NE(filters1.get(), filters2.get());
    EXPECT_NE(sql1.get(), sql2.get());
    EXPECT_NE(sims1.get(), sims2.get());
    // The factories send nothing; the client deletes its own areas with
    // itself (ASan checks that each goes exactly once).
    EXPECT_TRUE(Service().Calls().empty());
}

// The reply carries error code 3 with a message and the reserve flag. The request must hold all
// eight arguments in order, and neither password may appear in the log.
TEST_F(BackupClientAreasTest, ManagementCheckSendsTheEightArgumentsInOrder) {
    BackupMessages::CheckManagementServerConnectionResponse reply;
    reply.set_error_code(3);
    reply.set_error_message("Bad proxy credentials");
    reply.set_is_in_reserve_mode(false);
    Service().Reply("CheckManagementConnection", reply);
    std::unique_ptr<ManagementConnectionCheckResultInterface> result(
        client->CheckManagementConnection("user", "pa55word", 2, "proxy.lan", 8080, "proxy-user", "proxy-pa55", ""));
    EXPECT_EQ(3, result->GetErrorCode());
    EXPECT_STREQ("Bad proxy credentials", result->GetErrorMessage());
    EXPECT_FALSE(result->IsInReserveMode());

    const auto request = OnlyRequestOf<BackupMessages::CheckServerConnectionRequest>("CheckManagementConnection");
    EXPECT_EQ("user", request.username());
    EXPECT_EQ("pa55word", request.password());
    EXPECT_EQ(2, request.proxytype());
    EXPECT_EQ("proxy.lan", request.proxyservername());
    EXPECT_EQ(8080, request.proxyport());
    EXPECT_EQ("proxy-user", request.proxyusername());
    EXPECT_EQ("proxy-pa55", request.proxypassword());
    // An empty encryption key is still sent as a present field, not left out.
    EXPECT_TRUE(request.has_encryptionkey());
    EXPECT_EQ("", request.encryptionkey());
    // Both passwords contain pa55, so no log line may contain that text.
    EXPECT_FALSE(logger.AnyContains("pa55"));
}

// Each of the six text arguments is set to null in turn while the others keep their values, and
// every call must be refused. The label "text N" names which one failed, and any result returned
// is deleted.
TEST_F(BackupClientAreasTest, NullTextArgumentsAreRejectedBeforeAnythingIsSent) {
    const char* texts[6] = {"u", "p", "s", "pu", "pp", "k"};
    for (int missing = 0; missing < 6; ++missing) {
        const char* t[6];
        for (int i = 0; i < 6; ++i) t[i] = i == missing ? nullptr : texts[i];
        testsupport::ExpectInvalidArgument(
            [&] { delete client->CheckManagementConnection(t[0], t[1], 0, t[2], 0, t[3], t[4], t[5]); }, nullptr,
            "text " + std::to_string(missing));
    }
    testsupport::ExpectInvalidArgument([&] { client->ScheduleBandwidthThrottling(0, 0, false, nullptr); });
    testsupport::ExpectInvalidArgument([&] { client->CheckPathSelectionStatus(nullptr); });
    // Nothing reached the service, so every null check happens before sending.
    EXPECT_TRUE(Service().Calls().empty());
}

// The four calls go out in the order they are made. The last-result reply has one stage whose
// descriptor is copied from the overall one.
TEST_F(BackupClientAreasTest, StorageCheckAndTheConnectionTestCalls) {
    BackupMessages::CheckServerConnectionResponse storage;
    storage.set_error_code(0);
    Service().Reply("CheckStorageConnection", storage);
    std::unique_ptr<ConnectionCheckResultInterface> checked(client->CheckStorageConnection());
    EXPECT_EQ(0, checked->GetErrorCode());
    EXPECT_STREQ("", checked->GetErrorMessage());

    client->StartConnectionTest();
    client->AbortConnectionTest();

    BackupMessages::GetLastConnectionTestResultResponse last;
    BackupData::ConnectionTestDescriptor* overall = last.mutable_result()->mutable_state_descriptor();
    overall->set_state(BackupData::ConnectionTestDescriptor::Running);
    overall->set_start_time_in_millisec(5);
    overall->set_finish_time_in_millisec(0);
    BackupData::ConnectionTestStageResult* stage = last.mutable_result()->add_stage_result();
    *stage->mutable_state_descriptor() = *overall;
    stage->set_name("Connect");
    Service().Reply("GetLastConnectionTestResult", last);
    std::unique_ptr<ConnectionTestResultInterface> result(client->GetLastConnectionTestResult());
    // The Running state set in the reply is read back through the interface as the number 2.
    EXPECT_EQ(2, result->GetStateDescriptor()->GetState());
    std::unique_ptr<Iterator<ConnectionTestStageResultInterface>> stages(result->GetStageResults());
    ASSERT_TRUE(stages->Next());
    // Stage results taken from the iterator belong to the caller, unlike schedule records, so each
    // is wrapped in unique_ptr.
    std::unique_ptr<ConnectionTestStageResultInterface> taken(stages->Current());
    EXPECT_STREQ("Connect", taken->GetName());

    EXPECT_EQ((std::vector<std::string>{"CheckStorageConnection", "StartConnectionTest", "AbortConnectionTest",
                                        "GetLastConnectionTestResult"}),
              Service().Methods());
}

// Each reply lacks a part the client requires, and each must make the call throw
// BackupClientException with code 102.
TEST_F(BackupClientAreasTest, AConnectionTestReplyWithoutItsRequiredPartsIsAProtocolFailure) {
    // No result at all.
    Service().Reply("GetLastConnectionTestResult", BackupMessages::GetLastConnectionTestResultResponse());
    testsupport::ExpectThrows<BackupClientException>([&] { delete client->GetLastConnectionTestResult(); }, 102);

    // A state outside the enumeration reads as no state.
    BackupMessages::GetLastConnectionTestResultResponse unknownState;
    BackupData::ConnectionTestDescriptor* descriptor = unknownState.mutable_result()->mutable_state_descriptor();
    // 42 is stored as an unknown varint, as a protobuf parser keeps an enum value it does not
    // know, so the descriptor's state stays unset. Both times are set, so the missing state alone
    // causes the failure.
    descriptor->mutable_unknown_fields()->AddVarint(1, 42);
    descriptor->set_start_time_in_millisec(0);
    descriptor->set_finish_time_in_millisec(0);
    Service().Reply("GetLastConnectionTestResult", unknownState);
    testsupport::ExpectThrows<BackupClientException>([&] { delete client->GetLastConnectionTestResult(); }, 102);
}

// Ten thousand stages, named stage0 to stage9999, must all come out in order; the caller takes and
// deletes each one.
TEST_F(BackupClientAreasTest, ALongConnectionTestComesThroughWhole) {
    BackupMessages::GetLastConnectionTestResultResponse last;
    BackupData::ConnectionTestDescriptor* overall = last.mutable_result()->mutable_state_descriptor();
    overall->set_state(BackupData::ConnectionTestDescriptor::Succeeded);
    overall->set_start_time_in_millisec(0);
    overall->set_finish_time_in_millisec(1);
    for (int i = 0; i < 10000; ++i) {
        BackupData::ConnectionTestStageResult* stage = last.mutable_result()->add_stage_result();
        *stage->mutable_state_descriptor() = *overall;
        stage->set_name("stage" + std::to_string(i));
    }
    Service().Reply("GetLastConnectionTestResult", last);
    std::unique_ptr<ConnectionTestResultInterface> result(client->GetLastConnectionTestResult());
    std::unique_ptr<Iterator<ConnectionTestStageResultInterface>> stages(result->GetStageResults());
    int count = 0;
    while (stages->Next()) {
        std::unique_ptr<ConnectionTestStageResultInterface> stage(stages->Current());
        EXPECT_EQ("stage" + std::to_string(count), stage->GetName());
        ++count;
    }
    EXPECT_EQ(10000, count);
}

// The call reports true or false from the reply's available field, and false for every failure: a
// service error, a reply without the field, and a service it cannot reach.
TEST_F(BackupClientAreasTest, CheckExchangeServiceIsFalseOnAnyFailure) {
    BackupMessages::CheckExchangeServiceResponse available;
    available.set_available(true);
    Service().Reply("CheckExchangeService", available);
    EXPECT_TRUE(client->CheckExchangeService());
    available.set_available(false);
    Service().Reply("CheckExchangeService", available);
    EXPECT_FALSE(client->CheckExchangeService());

    Service().Fail("CheckExchangeService", 601);
    EXPECT_FALSE(client->CheckExchangeService());
    Service().Reply("CheckExchangeService", BackupMessages::CheckExchangeServiceResponse());
    EXPECT_FALSE(client->CheckExchangeService());  // a reply without its answer

    // A service that cannot be reached: false once the retries give up.
    clienttest::DroppingListener dropping;
    BackupClient unreachable(dropping.Endpoint().c_str(), 0, &logger);
    // The call returns false instead of throwing, and an accepted count of at least one shows it
    // did reach the listener before giving up.
    EXPECT_FALSE(unreachable.CheckExchangeService());
    EXPECT_GE(dropping.Accepted(), 1);
}

// A failed call leaves both output strings as they were. A successful one overwrites both, even
// with an empty dyn.
TEST_F(BackupClientAreasTest, GetDashboardAssignsBothTextsOnlyAfterSuccess) {
    std::string dashboard = "old template";
    std::string dynamic = "old part";
    Service().Fail("GetDashboard", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { client->GetDashboard(dashboard, dynamic); }, 601);
    EXPECT_EQ("old template", dashboard);
    EXPECT_EQ("old part", dynamic);

    BackupMessages::GetDashboardResponse reply;
    reply.set_dashboardtemplate("<html>{dyn}</html>");
    reply.set_dyn("");
    Service().Reply("GetDashboard", reply);
    client->GetDashboard(dashboard, dynamic);
    EXPECT_EQ("<html>{dyn}</html>", dashboard);
    EXPECT_EQ("", dynamic);
}

// Negative, zero, false and empty values are all sent as set fields; has_weekends shows that false
// is sent, not left out.
TEST_F(BackupClientAreasTest, ScheduleBandwidthThrottlingSendsAllFourFields) {
    client->ScheduleBandwidthThrottling(-1, 0, false, "");
    client->ScheduleBandwidthThrottling(3600, 7200, true, "FsBackupPlugin\t");
    const auto requests = RequestsOf<BackupMessages::BandwidthSchedule>("ScheduleBandwidthThrottling");
    ASSERT_EQ(2u, requests.size());
    EXPECT_TRUE(requests[0].IsInitialized());
    EXPECT_EQ(-1, requests[0].begin());
    EXPECT_EQ(0, requests[0].end());
    EXPECT_TRUE(requests[0].has_weekends());
    EXPECT_FALSE(requests[0].weekends());
    EXPECT_EQ("", requests[0].plugins());
    EXPECT_EQ(3600, requests[1].begin());
    EXPECT_EQ(7200, requests[1].end());
    EXPECT_TRUE(requests[1].weekends());
    EXPECT_EQ("FsBackupPlugin\t", requests[1].plugins());
}

// The answer is the reply's inselection field, and an empty path is still sent as a present field.
TEST_F(BackupClientAreasTest, CheckPathSelectionStatusSendsThePathAndReturnsTheAnswer) {
    BackupMessages::CheckPathSelectionStatusResponse reply;
    reply.set_inselection(true);
    Service().Reply("CheckPathSelectionStatus", reply);
    EXPECT_TRUE(client->CheckPathSelectionStatus("C:\\Users\\me"));
    reply.set_inselection(false);
    Service().Reply("CheckPathSelectionStatus", reply);
    EXPECT_FALSE(client->CheckPathSelectionStatus(""));
    const auto requests = RequestsOf<BackupMessages::CheckPathSelectionStatusRequest>("CheckPathSelectionStatus");
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("C:\\Users\\me", requests[0].path());
    EXPECT_TRUE(requests[1].has_path());
}

TEST_F(BackupClientAreasTest, AnUnreachableServiceFailsTheFactoriesNeverButTheirCalls) {
    // The factories make the channel without connecting; the first call of
    // the area object then meets the transport failure as 400.
    clienttest::DroppingListener dropping;
    BackupClient unreachable(dropping.Endpoint().c_str(), -1, &logger);
    // The pointer belongs to the client and is not deleted here.
    ShareList* shares = unreachable.GetShares();
    ASSERT_NE(nullptr, shares);
    EXPECT_EQ(0, dropping.Accepted());
    testsupport::ExpectThrows<BackupClientException>([&] { shares->Check("x"); }, 400);
}

}  // namespace
}  // namespace BackupApi
