#pragma once
// The answers of the service's connection checks, as the client hands them
// out: ConnectionCheckResult for the storage-connection check and
// ManagementConnectionCheckResult for the management-connection check (which
// adds the reserve mode). Both are snapshots of one reply, made at once and
// never changed; neither calls the service.
//
// A non-zero error code is data here, not a failure: nothing in this file
// throws on it. The caller owns each result it gets from the client and
// deletes it through its interface. Text getters return the object's own
// buffer, valid while the object lives. Any thread, one at a time.

#include <cstdint>
#include <string>

namespace BackupMessages {
class CheckServerConnectionResponse;
class CheckManagementServerConnectionResponse;
}  // namespace BackupMessages

namespace BackupApi {

// An error code and its text; also the error of a connection test
// (ConnectionTestResult.h).
class ConnectionCheckResultInterface {
public:
    virtual ~ConnectionCheckResultInterface() {}
    virtual std::int64_t GetErrorCode() = 0;
    virtual const char* GetErrorMessage() = 0;
};

// The management check's answer: the code and text, and whether the
// management server runs in reserve mode, with its message.
class ManagementConnectionCheckResultInterface : public virtual ConnectionCheckResultInterface {
public:
    virtual bool IsInReserveMode() = 0;
    virtual const char* GetReserveModeMessage() = 0;
};

class ConnectionCheckResult : public ConnectionCheckResultInterface {
public:
    // `error_code` and `error_message` (empty when absent).
    explicit ConnectionCheckResult(const BackupMessages::CheckServerConnectionResponse& response);
    ~ConnectionCheckResult() override;

    std::int64_t GetErrorCode() override { return errorCode_; }
    const char* GetErrorMessage() override { return errorMessage_.c_str(); }

private:
    std::int64_t errorCode_;
    std::string errorMessage_;
};

class ManagementConnectionCheckResult : public ManagementConnectionCheckResultInterface {
public:
    // Every field of the reply; absent texts read as empty.
    explicit ManagementConnectionCheckResult(const BackupMessages::CheckManagementServerConnectionResponse& response);
    ~ManagementConnectionCheckResult() override;

    std::int64_t GetErrorCode() override { return errorCode_; }
    const char* GetErrorMessage() override { return errorMessage_.c_str(); }
    bool IsInReserveMode() override { return isInReserveMode_; }
    const char* GetReserveModeMessage() override { return reserveModeMessage_.c_str(); }

private:
    std::int64_t errorCode_;
    std::string errorMessage_;
    bool isInReserveMode_;
    std::string reserveModeMessage_;
};

}  // namespace BackupApi
