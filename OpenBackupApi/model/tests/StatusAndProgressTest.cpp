/*
 * Builds ServiceStatus and BackupProgress straight from protocol messages, with no service or
 * connection, to pin the values each one takes and the defaults it falls back on. ServiceStatus
 * reads the application status out of a StatusResponse, through the ServiceStatusInterface or
 * directly. FillBackupProgress writes a BackupProgressResponse into a BackupProgress the caller
 * owns, so the record's earlier contents matter only in showing that they are replaced.
 */
#include "OpenBackupApi/model/BackupProgress.h"
#include "OpenBackupApi/model/ServiceStatus.h"

#include <gtest/gtest.h>

#include <memory>

#include "Messages.pb.h"

namespace {

using BackupApi::BackupProgress;
using BackupApi::ServiceStatus;
using BackupApi::ServiceStatusInterface;

// The Running status reads back as 3, and the other three fields are copied as they were set,
// including the negative last error.
TEST(ServiceStatusTest, TakesTheApplicationStatusOrItsDefaults) {
    BackupMessages::StatusResponse running;
    running.mutable_application_status()->set_status(BackupData::ApplicationStatus::Running);
    running.mutable_application_status()->set_instance_id(11);
    running.mutable_application_status()->set_last_error(-3);
    running.mutable_application_status()->set_description_id(4);
    std::unique_ptr<ServiceStatusInterface> status(new ServiceStatus(running));
    EXPECT_EQ(3, status->GetApplicationStatus().GetStatus());
    EXPECT_EQ(11, status->GetApplicationStatus().GetInstanceId());
    EXPECT_EQ(-3, status->GetApplicationStatus().GetLastError());
    EXPECT_EQ(4, status->GetApplicationStatus().GetDescriptionId());

    // A response that has no application status at all gives status 1 and zero for the rest,
    // rather than failing.
    const ServiceStatus empty{BackupMessages::StatusResponse()};
    EXPECT_EQ(1, empty.GetApplicationStatus().GetStatus());
    EXPECT_EQ(0, empty.GetApplicationStatus().GetInstanceId());
    EXPECT_EQ(0, empty.GetApplicationStatus().GetLastError());
    EXPECT_EQ(0, empty.GetApplicationStatus().GetDescriptionId());
}

// Every field is overwritten: one the reply lacks gets its default (the
// mapping of each field by name is checked through the client on the wire).
TEST(BackupProgressTest, AbsentFieldsResetTheRecord) {
    // Every field is given a non-default value first, so that the reset of each field the idle
    // reply lacks can be seen.
    BackupProgress progress;
    progress.currentItemName = "old";
    progress.currentItemPos = 99;
    progress.queueItemsCount = 5;
    progress.currentPlugin = "FsBackupPlugin";
    BackupMessages::BackupProgressResponse idle;
    idle.set_programstatus("Idle");
    BackupApi::FillBackupProgress(idle, progress);
    EXPECT_EQ("Idle", progress.programStatus);
    EXPECT_EQ("", progress.currentItemName);
    EXPECT_EQ("", progress.currentPlugin);
    EXPECT_EQ(0, progress.currentItemPos);
    EXPECT_EQ(0, progress.queueItemsCount);

    // A default-constructed record starts with empty texts and zero counts.
    const BackupProgress fresh;
    EXPECT_EQ("", fresh.programStatus);
    EXPECT_EQ(0, fresh.cabinetUploadThreads);
}

}  // namespace
