// The results of connection checks and of the staged connection test, made
// from messages: their fields, their defaults and the lifetime of the stages
// and errors they hand out.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Data.pb.h"
#include "Messages.pb.h"
#include "OpenBackupApi/model/ConnectionCheckResult.h"
#include "OpenBackupApi/model/ConnectionTestResult.h"

namespace BackupApi {
namespace {

// Builds a descriptor message with the given state, start and finish times in milliseconds, and no
// error.
BackupData::ConnectionTestDescriptor DescriptorMessage(BackupData::ConnectionTestDescriptor_State state,
                                                       std::int64_t start, std::int64_t finish) {
    BackupData::ConnectionTestDescriptor descriptor;
    descriptor.set_state(state);
    descriptor.set_start_time_in_millisec(start);
    descriptor.set_finish_time_in_millisec(finish);
    return descriptor;
}

// The overall state is Failed, followed by three Succeeded stages named Resolve, Connect and
// Upload. Stage i runs from 1000*i to 1000*i+999 ms, lasts 999 ms and reports 1 << (40 + i) bytes,
// so Upload (i = 2) reports 2^42. Only Upload's descriptor carries an error.
BackupData::ConnectionTestResult ThreeStages() {
    BackupData::ConnectionTestResult result;
    *result.mutable_state_descriptor() =
        DescriptorMessage(BackupData::ConnectionTestDescriptor::Failed, 1700000000123, 1700000009876);
    const char* names[] = {"Resolve", "Connect", "Upload"};
    for (int i = 0; i < 3; ++i) {
        BackupData::ConnectionTestStageResult* stage = result.add_stage_result();
        *stage->mutable_state_descriptor() =
            DescriptorMessage(BackupData::ConnectionTestDescriptor::Succeeded, 1000 * i, 1000 * i + 999);
        stage->set_name(names[i]);
        stage->set_duration_in_millisec(999);
        stage->set_data_size_in_bytes(1LL << (40 + i));
    }
    BackupData::Error* error = result.mutable_stage_result(2)->mutable_state_descriptor()->mutable_error();
    error->set_code(7);
    error->set_message("Upload refused by the storage server");
    return result;
}

// A Cancelled state reads back as 5. The times are kept as 64-bit values with no clamping: -5 and
// the int64 maximum come back unchanged.
TEST(ConnectionTestResultTest, ADescriptorKeepsItsStateAndMillisecondsAndItsErrorOnlyWhenSent) {
    BackupData::ConnectionTestDescriptor message =
        DescriptorMessage(BackupData::ConnectionTestDescriptor::Cancelled, -5, 9223372036854775807LL);
    ConnectionTestDescriptor plain(message);
    EXPECT_EQ(5, plain.GetState());
    EXPECT_EQ(-5, plain.GetStartTime());
    EXPECT_EQ(9223372036854775807LL, plain.GetFinishTime());
    // No error was set on the message, so the descriptor has none.
    EXPECT_EQ(nullptr, plain.GetError());

    message.mutable_error()->set_code(7);
    message.mutable_error()->set_message("text");
    // Built from the same message after an error was added, so only this descriptor carries one.
    ConnectionTestDescriptor failed(message);
    ASSERT_NE(nullptr, failed.GetError());
    EXPECT_EQ(7, failed.GetError()->GetErrorCode());
    EXPECT_STREQ("text", failed.GetError()->GetErrorMessage());
    // Copies share the one error object.
    ConnectionTestDescriptor copy(failed);
    EXPECT_EQ(failed.GetError(), copy.GetError());
}

TEST(ConnectionTestResultTest, AStageWithoutItsPartsReadsAsEmpty) {
    BackupData::ConnectionTestStageResult message;
    message.set_name("Bare");
    ConnectionTestStageResult stage(message);
    EXPECT_STREQ("Bare", stage.GetName());
    // A stage message without a descriptor still yields a descriptor object, with state 1, zero
    // times and no error. Its duration and size read as 0.
    EXPECT_EQ(1, stage.GetStateDescriptor()->GetState());
    EXPECT_EQ(0, stage.GetStateDescriptor()->GetStartTime());
    EXPECT_EQ(0, stage.GetStateDescriptor()->GetFinishTime());
    EXPECT_EQ(nullptr, stage.GetStateDescriptor()->GetError());
    EXPECT_EQ(0, stage.GetDuration());
    EXPECT_EQ(0, stage.GetDataSize());

    // Braces are needed, because parentheses here would declare a function instead of an object.
    ConnectionTestResult empty{BackupData::ConnectionTestResult()};
    // An empty result message gives state 1 and a stage iterator with nothing in it.
    EXPECT_EQ(1, empty.GetStateDescriptor()->GetState());
    std::unique_ptr<Iterator<ConnectionTestStageResultInterface>> stages(empty.GetStageResults());
    EXPECT_FALSE(stages->Next());
}

TEST(ConnectionTestResultTest, StagesComeOutInOrderAsFreshCopiesOnEveryCall) {
    ConnectionTestResult result(ThreeStages());
    // Failed reads back as 4 here, and Succeeded as 3 below.
    EXPECT_EQ(4, result.GetStateDescriptor()->GetState());
    EXPECT_EQ(1700000000123, result.GetStateDescriptor()->GetStartTime());

    // Every stage taken is kept (and deleted) here, so that no address can
    // be reused while they are counted.
    std::vector<std::unique_ptr<ConnectionTestStageResultInterface>> taken;
    // GetStageResults is called twice and each iterator is walked to the end. Both walks yield the
    // stages in message order. Six distinct addresses then show that every call makes new stage
    // objects.
    for (int call = 0; call < 2; ++call) {
        std::unique_ptr<Iterator<ConnectionTestStageResultInterface>> stages(result.GetStageResults());
        std::vector<std::string> names;
        while (stages->Next()) {
            taken.emplace_back(stages->Current());
            names.push_back(taken.back()->GetName());
            EXPECT_EQ(3, taken.back()->GetStateDescriptor()->GetState());
            EXPECT_EQ(999, taken.back()->GetDuration());
        }
        EXPECT_EQ((std::vector<std::string>{"Resolve", "Connect", "Upload"}), names);
    }
    std::set<ConnectionTestStageResultInterface*> distinct;
    for (const auto& stage : taken) distinct.insert(stage.get());
    EXPECT_EQ(6u, distinct.size());
}

TEST(ConnectionTestResultTest, ATakenStageAndItsErrorOutliveTheResult) {
    auto result = std::make_unique<ConnectionTestResult>(ThreeStages());
    std::unique_ptr<Iterator<ConnectionTestStageResultInterface>> stages(result->GetStageResults());
    std::unique_ptr<ConnectionTestStageResultInterface> upload;
    while (stages->Next()) upload.reset(stages->Current());  // earlier ones deleted as we go
    // The iterator and the result are both gone before the stage is read, so the stage must hold
    // its own name, size and error.
    stages.reset();
    result.reset();
    EXPECT_STREQ("Upload", upload->GetName());
    // This is 1 << (40 + 2), Upload's size from ThreeStages.
    EXPECT_EQ(1LL << 42, upload->GetDataSize());
    ASSERT_NE(nullptr, upload->GetStateDescriptor()->GetError());
    EXPECT_EQ(7, upload->GetStateDescriptor()->GetError()->GetErrorCode());
    EXPECT_STREQ("Upload refused by the storage server", upload->GetStateDescriptor()->GetError()->GetErrorMessage());
}

TEST(ConnectionCheckResultTest, ChecksKeepTheirCodesAndTextsWithAbsentTextsEmpty) {
    BackupMessages::CheckServerConnectionResponse storage;
    storage.set_error_code(0);
    // A message without error text gives an empty string, not a null pointer.
    ConnectionCheckResult ok(storage);
    EXPECT_EQ(0, ok.GetErrorCode());
    EXPECT_STREQ("", ok.GetErrorMessage());

    BackupMessages::CheckManagementServerConnectionResponse management;
    // This is one below the smallest 32-bit int, so the code must round-trip as a 64-bit value.
    management.set_error_code(-2147483649LL);
    management.set_error_message("Proxy refused");
    management.set_is_in_reserve_mode(true);
    std::unique_ptr<ManagementConnectionCheckResultInterface> reserve(new ManagementConnectionCheckResult(management));
    EXPECT_EQ(-2147483649LL, reserve->GetErrorCode());
    EXPECT_STREQ("Proxy refused", reserve->GetErrorMessage());
    EXPECT_TRUE(reserve->IsInReserveMode());
    // The reserve-mode message was never set, so it reads as empty.
    EXPECT_STREQ("", reserve->GetReserveModeMessage());
    // Deleted through the base interface too.
    std::unique_ptr<ConnectionCheckResultInterface> asBase(new ManagementConnectionCheckResult(management));
    EXPECT_EQ(-2147483649LL, asBase->GetErrorCode());
}

}  // namespace
}  // namespace BackupApi
