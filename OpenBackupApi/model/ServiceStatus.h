#pragma once
// The state of the service application, as the client's GetStatus returns it:
// a snapshot taken from one StatusResponse. The caller owns the
// ServiceStatus and deletes it through ServiceStatusInterface; the embedded
// ApplicationStatus belongs to it and lives as long as it.

#include <cstdint>

namespace BackupData {
class ApplicationStatus;
}
namespace BackupMessages {
class StatusResponse;
}

namespace BackupApi {

class ApplicationStatusInterface {
public:
    virtual ~ApplicationStatusInterface() {}
    // A value of the service's application-status enumeration: 1
    // NotInitialized, 2 Initializing, 3 Running, 4 Tearingdown, 5
    // FailedTeardown.
    virtual std::int32_t GetStatus() const = 0;
    virtual std::int32_t GetInstanceId() const = 0;
    virtual std::int32_t GetLastError() const = 0;
    virtual std::int32_t GetDescriptionId() const = 0;
};

class ServiceStatusInterface {
public:
    virtual ~ServiceStatusInterface() {}
    virtual const ApplicationStatusInterface& GetApplicationStatus() const = 0;
};

class ApplicationStatus : public ApplicationStatusInterface {
public:
    explicit ApplicationStatus(const BackupData::ApplicationStatus& status);
    std::int32_t GetStatus() const override { return status_; }
    std::int32_t GetInstanceId() const override { return instanceId_; }
    std::int32_t GetLastError() const override { return lastError_; }
    std::int32_t GetDescriptionId() const override { return descriptionId_; }

private:
    std::int32_t status_;
    std::int32_t instanceId_;
    std::int32_t lastError_;
    std::int32_t descriptionId_;
};

class ServiceStatus : public ServiceStatusInterface {
public:
    // From the reply's application_status; a reply without one gives the
    // message defaults (status 1, the other numbers 0).
    explicit ServiceStatus(const BackupMessages::StatusResponse& response);
    const ApplicationStatusInterface& GetApplicationStatus() const override { return applicationStatus_; }

private:
    ApplicationStatus applicationStatus_;
};

}  // namespace BackupApi
