/*
 * Builds the schedule snapshot from one reply, copying every field at construction so later reads
 * never touch the message.
 */
#include "OpenBackupApi/model/BandwidthSchedule.h"

#include "Messages.pb.h"

namespace BackupApi {

BandwidthSchedule::BandwidthSchedule(const BackupMessages::BandwidthSchedule& message)
    : begin_(message.begin()), end_(message.end()), weekends_(message.weekends()), plugins_(message.plugins()) {}

BandwidthSchedule::~BandwidthSchedule() = default;

}  // namespace BackupApi
