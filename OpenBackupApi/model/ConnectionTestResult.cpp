/*
 * Turns the connection-test wire messages into model objects. The result copies its descriptor and
 * builds one stage object per stage message, and each stage copies its own descriptor in turn.
 * Every descriptor wraps the message's error in a shared error object only when one is present.
 * Nothing keeps a link to the messages.
 */
#include "OpenBackupApi/model/ConnectionTestResult.h"

#include "Data.pb.h"
#include "OpenBackupApi/model/IteratorOf.h"

namespace BackupApi {

ConnectionTestError::ConnectionTestError(const BackupData::Error& error)
    : code_(error.code()), message_(error.message()) {}

ConnectionTestError::~ConnectionTestError() = default;

// has_error decides between an error object and null, so GetError returns null rather than an
// object with code 0 when the service reported none.
ConnectionTestDescriptor::ConnectionTestDescriptor(const BackupData::ConnectionTestDescriptor& message)
    : state_(message.state()),
      startTime_(message.start_time_in_millisec()),
      finishTime_(message.finish_time_in_millisec()),
      error_(message.has_error() ? std::make_shared<ConnectionTestError>(message.error()) : nullptr) {}

ConnectionTestDescriptor::~ConnectionTestDescriptor() = default;

ConnectionTestStageResult::ConnectionTestStageResult(const BackupData::ConnectionTestStageResult& message)
    : descriptor_(message.state_descriptor()),
      name_(message.name()),
      duration_(message.duration_in_millisec()),
      dataSize_(message.data_size_in_bytes()) {}

ConnectionTestStageResult::~ConnectionTestStageResult() = default;

ConnectionTestResult::ConnectionTestResult(const BackupData::ConnectionTestResult& message)
    : descriptor_(message.state_descriptor()) {
    // Reserves room for every stage before emplacing them one by one in message order, so the
    // vector allocates once.
    stages_.reserve(static_cast<std::size_t>(message.stage_result_size()));
    for (const BackupData::ConnectionTestStageResult& stage : message.stage_result()) stages_.emplace_back(stage);
}

ConnectionTestResult::~ConnectionTestResult() = default;

// If copying a stage fails partway, OwningIteratorOf deletes the copies made so far and the
// failure reaches the caller.
Iterator<ConnectionTestStageResultInterface>* ConnectionTestResult::GetStageResults() {
    // Fresh copies on every call: the result's own stages never leave it.
    return OwningIteratorOf<ConnectionTestStageResultInterface>(
        stages_, [](const ConnectionTestStageResult& stage) { return new ConnectionTestStageResult(stage); });
}

}  // namespace BackupApi
