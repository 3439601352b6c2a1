#pragma once
// The outcome of the service's staged connection test, as the client's
// GetLastConnectionTestResult hands it out: the overall descriptor (state,
// start and finish times in milliseconds, and the error when the service
// reported one) and one stage result per stage, in test order. Snapshots of
// one reply, made at once and never changed; nothing here calls the service
// or throws on a reported error.
//
// Ownership: the caller owns the ConnectionTestResult and deletes it through
// its interface. A pointer that a getter returns belongs to the object it
// came from. GetStageResults returns a new owning iterator of fresh copies:
// the caller deletes the iterator and every stage taken from it, and those
// copies stay valid after the result is deleted. A descriptor's error object
// is shared by every copy of the descriptor (an atomic count), so it lives as
// long as the last stage or result that holds it. One thread at a time per
// object; copies may be released on different threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/model/ConnectionCheckResult.h"
#include "OpenBackupApi/model/Iterator.h"

namespace BackupData {
class ConnectionTestDescriptor;
class ConnectionTestResult;
class ConnectionTestStageResult;
class Error;
}  // namespace BackupData

namespace BackupApi {

// The error of a test or a stage: the service's code and text.
class ConnectionTestError : public ConnectionCheckResultInterface {
public:
    explicit ConnectionTestError(const BackupData::Error& error);
    ~ConnectionTestError() override;

    std::int64_t GetErrorCode() override { return code_; }
    const char* GetErrorMessage() override { return message_.c_str(); }

private:
    std::int64_t code_;
    std::string message_;
};

class ConnectionTestDescriptorInterface {
public:
    virtual ~ConnectionTestDescriptorInterface() {}
    // A value of the test-state enumeration: 1 NotStarted, 2 Running,
    // 3 Succeeded, 4 Failed, 5 Cancelled (names: ConnectionTestStateName).
    virtual std::int32_t GetState() = 0;
    // Milliseconds, as the service sent them.
    virtual std::int64_t GetStartTime() = 0;
    virtual std::int64_t GetFinishTime() = 0;
    // The reported error, or null when the service reported none.
    virtual ConnectionCheckResultInterface* GetError() = 0;
};

class ConnectionTestDescriptor : public ConnectionTestDescriptorInterface {
public:
    // The state and times unchanged; an error object only when the message
    // holds one.
    explicit ConnectionTestDescriptor(const BackupData::ConnectionTestDescriptor& message);
    // Copies share the error object.
    ConnectionTestDescriptor(const ConnectionTestDescriptor&) = default;
    ConnectionTestDescriptor& operator=(const ConnectionTestDescriptor&) = default;
    ~ConnectionTestDescriptor() override;

    std::int32_t GetState() override { return state_; }
    std::int64_t GetStartTime() override { return startTime_; }
    std::int64_t GetFinishTime() override { return finishTime_; }
    ConnectionCheckResultInterface* GetError() override { return error_.get(); }

private:
    std::int32_t state_;
    std::int64_t startTime_;
    std::int64_t finishTime_;
    std::shared_ptr<ConnectionTestError> error_;
};

class ConnectionTestStageResultInterface {
public:
    virtual ~ConnectionTestStageResultInterface() {}
    // The stage's descriptor; it belongs to the stage.
    virtual ConnectionTestDescriptorInterface* GetStateDescriptor() = 0;
    virtual const char* GetName() = 0;
    // Milliseconds; 0 when the service sent none.
    virtual std::int64_t GetDuration() = 0;
    // Bytes; 0 when the service sent none.
    virtual std::int64_t GetDataSize() = 0;
};

class ConnectionTestStageResult : public ConnectionTestStageResultInterface {
public:
    // A message without a state descriptor gives an empty one (state 1,
    // times 0, no error).
    explicit ConnectionTestStageResult(const BackupData::ConnectionTestStageResult& message);
    // Every field; the copy's descriptor shares the error object.
    ConnectionTestStageResult(const ConnectionTestStageResult&) = default;
    ConnectionTestStageResult& operator=(const ConnectionTestStageResult&) = default;
    ~ConnectionTestStageResult() override;

    ConnectionTestDescriptorInterface* GetStateDescriptor() override { return &descriptor_; }
    const char* GetName() override { return name_.c_str(); }
    std::int64_t GetDuration() override { return duration_; }
    std::int64_t GetDataSize() override { return dataSize_; }

private:
    ConnectionTestDescriptor descriptor_;
    std::string name_;
    std::int64_t duration_;
    std::int64_t dataSize_;
};

class ConnectionTestResultInterface {
public:
    virtual ~ConnectionTestResultInterface() {}
    // The test's overall descriptor; it belongs to the result.
    virtual ConnectionTestDescriptorInterface* GetStateDescriptor() = 0;
    // A new owning iterator over fresh copies of the stages, in test order.
    virtual Iterator<ConnectionTestStageResultInterface>* GetStageResults() = 0;
};

class ConnectionTestResult : public ConnectionTestResultInterface {
public:
    // The descriptor (an empty one when the message lacks it) and every
    // stage, in message order.
    explicit ConnectionTestResult(const BackupData::ConnectionTestResult& message);
    ConnectionTestResult(const ConnectionTestResult&) = delete;
    ConnectionTestResult& operator=(const ConnectionTestResult&) = delete;
    ~ConnectionTestResult() override;

    ConnectionTestDescriptorInterface* GetStateDescriptor() override { return &descriptor_; }
    Iterator<ConnectionTestStageResultInterface>* GetStageResults() override;

private:
    ConnectionTestDescriptor descriptor_;
    std::vector<ConnectionTestStageResult> stages_;
};

}  // namespace BackupApi
