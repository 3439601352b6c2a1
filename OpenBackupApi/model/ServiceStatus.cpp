/*
 * Copies the four numbers of a reply's application status into plain fields, so the objects keep
 * no link to the message.
 */
#include "OpenBackupApi/model/ServiceStatus.h"

#include "Messages.pb.h"

namespace BackupApi {

ApplicationStatus::ApplicationStatus(const BackupData::ApplicationStatus& status)
    : status_(status.status()),
      instanceId_(status.instance_id()),
      lastError_(status.last_error()),
      descriptionId_(status.description_id()) {}

ServiceStatus::ServiceStatus(const BackupMessages::StatusResponse& response)
    : applicationStatus_(response.application_status()) {}

}  // namespace BackupApi
