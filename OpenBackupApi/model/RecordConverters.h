#pragma once
// Conversions between the client's plain records and the wire messages of
// the service contract: one ToMessage (record to message) and one
// FromMessage (message to record) per record type, each a field-by-field
// copy with a few fixed rules.
//
// ToMessage sets the message fields it writes, marking them present (optional
// ones included), and leaves the others as they were. FromMessage overwrites
// the record's fields; a field the message lacks reads as the schema's
// default. Values are never checked, except that a connection-test record
// must hold a state of the enumeration and times and durations that fit in
// 64-bit milliseconds (else InvalidArgumentException, 105, and the message is
// left unchanged). Reading an unspecified node field writes its Debug line
// (OptionalIntegral.h) and passes the value on.
//
// Passwords and credentials are copied as they are and never logged.
// Conversions touch only the objects they are given; any thread.

#include "OpenBackupApi/model/BandwidthScheduleRecord.h"
#include "OpenBackupApi/model/ConnectionTestRecords.h"
#include "OpenBackupApi/model/MsSqlServerInfo.h"
#include "OpenBackupApi/model/MySqlServerInfo.h"
#include "OpenBackupApi/model/NetworkShareInfo.h"
#include "OpenBackupApi/model/NodeRecord.h"
#include "OpenBackupApi/model/OracleServerInfo.h"
#include "OpenBackupApi/model/PluginSet.h"
#include "OpenBackupApi/model/ScheduleItem.h"
#include "OpenBackupApi/model/ScriptInfo.h"
#include "OpenBackupApi/model/SessionRecord.h"
#include "OpenBackupApi/model/VMWareServerInfo.h"

namespace BackupData {
class ArchivingScheduleRecord;
class ConnectionTestDescriptor;
class ConnectionTestResult;
class ConnectionTestStageResult;
class MsSqlServer;
class MySqlServer;
class NetworkShare;
class Node;
class OracleServer;
class ScheduleRecord;
class Script;
class Session;
class VMWareServer;
}  // namespace BackupData

namespace BackupMessages {
class BandwidthSchedule;
}  // namespace BackupMessages

namespace BackupApi {
class ArchivingScheduleRecord;
class ScheduleRecord;
}  // namespace BackupApi

// Servers, shares and scripts: every field both ways.
void ToMessage(const MySqlServerInfo& record, BackupData::MySqlServer* message);
void FromMessage(const BackupData::MySqlServer& message, MySqlServerInfo& record);
void ToMessage(const OracleServerInfo& record, BackupData::OracleServer* message);
void FromMessage(const BackupData::OracleServer& message, OracleServerInfo& record);
void ToMessage(const VMWareServerInfo& record, BackupData::VMWareServer* message);
void FromMessage(const BackupData::VMWareServer& message, VMWareServerInfo& record);
void ToMessage(const MsSqlServerInfo& record, BackupData::MsSqlServer* message);
void FromMessage(const BackupData::MsSqlServer& message, MsSqlServerInfo& record);
// `available` is always sent; read back as false when absent. The second
// flag of the credentials is never sent and reads back false.
void ToMessage(const NetworkShareInfo& record, BackupData::NetworkShare* message);
void FromMessage(const BackupData::NetworkShare& message, NetworkShareInfo& record);
void ToMessage(const ScriptInfo& record, BackupData::Script* message);
void FromMessage(const BackupData::Script& message, ScriptInfo& record);

// A backup schedule: task 1 is always sent and never read; only the time and
// the week days of the period travel, the other period fields are kept.
void ToMessage(const BackupApi::ScheduleEntry& entry, const BackupApi::BackupTaskParameters& parameters,
               BackupData::ScheduleRecord* message);
void FromMessage(const BackupData::ScheduleRecord& message, BackupApi::ScheduleEntry& entry,
                 BackupApi::BackupTaskParameters& parameters);
// An archiving schedule: task 5 is always sent and never read; the plug-ins
// travel as the plug-in set text, and FromMessage returns the set.
void ToMessage(const BackupApi::ScheduleEntry& entry, const BackupApi::PluginSet& plugins,
               BackupData::ArchivingScheduleRecord* message);
BackupApi::PluginSet FromMessage(const BackupData::ArchivingScheduleRecord& message, BackupApi::ScheduleEntry& entry);

// The records of the two schedule managers, record to message only: every
// field of the wire record, which the service requires whole. (Their
// getters are those of their interfaces, which are not const.)
void ToMessage(BackupApi::ScheduleRecord& record, BackupData::ScheduleRecord* message);
void ToMessage(BackupApi::ArchivingScheduleRecord& record, BackupData::ArchivingScheduleRecord* message);

void ToMessage(const BandwidthScheduleRecord& record, BackupMessages::BandwidthSchedule* message);
void FromMessage(const BackupMessages::BandwidthSchedule& message, BandwidthScheduleRecord& record);

// A node: the path travels as its normalised text and only when initialised;
// the type as its node-type name; unspecified values are sent as they are
// (-1, "UndefinedNodeType") after their Debug line.
void ToMessage(const NodeRecord& record, BackupData::Node* message);
void FromMessage(const BackupData::Node& message, NodeRecord& record);

// A session: state 9 (InProcessWithFaults) is sent as "InProcess"; a type
// other than 1 (Backup) or 2 (Restore) is sent as the empty text and never
// read back (the record's type is kept); the sent count is the processed
// count; the node is the plug-in's file-system root, with the plug-in id as
// its id.
void ToMessage(const SessionRecord& record, BackupData::Session* message);
void FromMessage(const BackupData::Session& message, SessionRecord& record);

// Connection tests, record to message only: seconds become milliseconds,
// truncated toward zero; an error travels only when its code is not 0; a
// duration of -1.0 and a data size of -1 are not sent.
void ToMessage(const ConnectionTestDescriptorRecord& record, BackupData::ConnectionTestDescriptor* message);
void ToMessage(const ConnectionTestStageRecord& record, BackupData::ConnectionTestStageResult* message);
void ToMessage(const ConnectionTestResultRecord& record, BackupData::ConnectionTestResult* message);

namespace BackupApi {
using ::FromMessage;
using ::ToMessage;
}  // namespace BackupApi
