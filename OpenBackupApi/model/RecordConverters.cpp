/*
 * Copies client records into wire messages and back, field by field, with one
 * ToMessage/FromMessage pair per record type. Most pairs are plain copies. The schedule converters
 * stamp a fixed task number, and the archiving pair routes plug-ins through the plug-in set text.
 * The session converter maps state and type and builds a nested node message through the node
 * converter. Connection-test conversions first validate every value through CheckedDescriptor and
 * only then write. The result converter builds into a scratch message before merging, so a
 * rejected value throws before the target is touched.
 */
#include "OpenBackupApi/model/RecordConverters.h"

#include "Data.pb.h"
#include "Messages.pb.h"
#include "OpenBackupApi/model/ArchivingScheduleRecord.h"
#include "OpenBackupApi/model/NameTables.h"
#include "OpenBackupApi/model/ScheduleRecord.h"

namespace {

// Wire numbers that the converters below compare against or stamp for session state, session type,
// node type and schedule task.
const std::int32_t kSessionInProcess = 1;
const std::int32_t kSessionInProcessWithFaults = 9;
const std::int32_t kSessionTypeBackup = 1;
const std::int32_t kSessionTypeRestore = 2;
const std::int32_t kNodeTypeFsRoot = 0;
const std::int32_t kBackupTask = 1;
const std::int32_t kArchivingTask = 5;

// Seconds as whole milliseconds, truncated toward zero. A value whose
// milliseconds do not fit in 64 bits, or that is not a number, is rejected:
// converting it would be undefined.
std::int64_t Milliseconds(double seconds, const char* what) {
    // For example, 1.2345 s gives 1234.5, truncated to 1234, and -0.0009 s gives -0.9, truncated
    // to 0.
    const double milliseconds = seconds * 1000;
    const double limit = 9223372036854775808.0;  // 2^63
    // The range test is written negated so that NaN, for which every comparison is false, is
    // rejected as well. The upper bound is exclusive because 2^63 itself does not fit in int64.
    if (!(milliseconds >= -limit && milliseconds < limit)) {
        ThrowInvalidArgument(MessageStream::Create() << "Connection-test " << what << " is out of range");
    }
    return static_cast<std::int64_t>(milliseconds);
}

// The descriptor's wire values, checked before anything is written.
struct DescriptorValues {
    BackupData::ConnectionTestDescriptor_State state;
    std::int64_t start;
    std::int64_t finish;
};

// The state is checked first, then the start time, then the finish time, since a braced list is
// evaluated left to right. The first bad value therefore decides the exception text. Nothing is
// written to any message here.
DescriptorValues CheckedDescriptor(const ConnectionTestDescriptorRecord& record) {
    if (!BackupData::ConnectionTestDescriptor_State_IsValid(record.state)) {
        ThrowInvalidArgument(MessageStream::Create()
                             << "Connection-test state " << record.state << " is not a state of the test");
    }
    // The cast happens only after IsValid accepted the number, so the enum never holds an
    // undeclared value.
    return {static_cast<BackupData::ConnectionTestDescriptor_State>(record.state),
            Milliseconds(record.startTime, "start time"), Milliseconds(record.finishTime, "finish time")};
}

// Writes only values already accepted by CheckedDescriptor, which every caller runs before
// reaching this point.
void WriteDescriptor(const ConnectionTestDescriptorRecord& record, const DescriptorValues& values,
                     BackupData::ConnectionTestDescriptor* message) {
    message->set_state(values.state);
    message->set_start_time_in_millisec(values.start);
    message->set_finish_time_in_millisec(values.finish);
    // A code of 0 writes no error, so any error field the message already carried stays as it was.
    if (record.error.GetCode() != 0) {
        BackupData::Error* error = message->mutable_error();
        error->set_code(record.error.GetCode());
        error->set_message(record.error.what());
    }
}

}  // namespace

void ToMessage(const MySqlServerInfo& record, BackupData::MySqlServer* message) {
    message->set_name(record.name);
    message->set_user(record.credentials.user);
    message->set_password(record.credentials.password);
    message->set_pathtolocalbackupfolder(record.pathToLocalBackupFolder);
    message->set_port(record.port);
}

void FromMessage(const BackupData::MySqlServer& message, MySqlServerInfo& record) {
    record.name = message.name();
    // The credentials object is rebuilt whole from user and password, replacing what the record
    // held.
    record.credentials = MySqlCredentials(message.user(), message.password());
    record.pathToLocalBackupFolder = message.pathtolocalbackupfolder();
    record.port = message.port();
}

void ToMessage(const OracleServerInfo& record, BackupData::OracleServer* message) {
    message->set_name(record.name);
    message->set_user(record.credentials.user);
    message->set_password(record.credentials.password);
    message->set_pathtolocalbackupfolder(record.pathToLocalBackupFolder);
}

void FromMessage(const BackupData::OracleServer& message, OracleServerInfo& record) {
    record.name = message.name();
    record.credentials = OracleCredentials(message.user(), message.password());
    record.pathToLocalBackupFolder = message.pathtolocalbackupfolder();
}

void ToMessage(const VMWareServerInfo& record, BackupData::VMWareServer* message) {
    message->set_name(record.name);
    message->set_user(record.credentials.user);
    message->set_password(record.credentials.password);
    // The VMWare port lives in the credentials, unlike the MySQL port, which sits on the record
    // itself.
    message->set_port(record.credentials.port);
}

void FromMessage(const BackupData::VMWareServer& message, VMWareServerInfo& record) {
    record.name = message.name();
    record.credentials = VMWareCredentials(message.user(), message.password(), message.port());
}

void ToMessage(const MsSqlServerInfo& record, BackupData::MsSqlServer* message) {
    message->set_name(record.name);
    message->set_user(record.credentials.user);
    message->set_password(record.credentials.password);
    message->set_windowsauthentication(record.credentials.windowsAuthentication);
}

void FromMessage(const BackupData::MsSqlServer& message, MsSqlServerInfo& record) {
    record.name = message.name();
    record.credentials =
        BackupApi::MsSqlCredentials(message.user(), message.password(), message.windowsauthentication());
}

void ToMessage(const NetworkShareInfo& record, BackupData::NetworkShare* message) {
    message->set_path(record.path);
    message->set_domain(record.credentials.domain);
    message->set_username(record.credentials.userName);
    message->set_password(record.credentials.password);
    // The flag is always set, so it is present on the wire even when it is false.
    message->set_available(record.credentials.available);
}

void FromMessage(const BackupData::NetworkShare& message, NetworkShareInfo& record) {
    record.path = message.path();
    // has_available covers a sender that omitted the flag: an absent flag reads as false. The
    // constructor takes user name, password and domain in that order.
    record.credentials = NetworkShareCredentials(message.username(), message.password(), message.domain(),
                                                 message.has_available() && message.available());
}

void ToMessage(const ScriptInfo& record, BackupData::Script* message) {
    message->set_id(record.id);
    message->set_name(record.name);
    message->set_credentials(record.credentials);
    message->set_timeout(record.timeout);
    message->set_fail_session_on_error(record.failSessionOnError);
    message->set_content(record.content);
}

void FromMessage(const BackupData::Script& message, ScriptInfo& record) {
    record.id = message.id();
    record.name = message.name();
    record.credentials = message.credentials();
    record.timeout = message.timeout();
    record.failSessionOnError = message.fail_session_on_error();
    record.content = message.content();
}

void ToMessage(const BackupApi::ScheduleEntry& entry, const BackupApi::BackupTaskParameters& parameters,
               BackupData::ScheduleRecord* message) {
    // Only the time and the week days of the period are written; the other period fields are not
    // sent.
    message->set_id(entry.id);
    message->set_name(entry.name);
    message->set_isactive(entry.isActive);
    message->set_time(entry.period.time);
    message->set_daysofweek(entry.period.daysOfWeek);
    message->set_plugins(parameters.plugins);
    message->set_prescriptid(parameters.preScriptId);
    message->set_postscriptid(parameters.postScriptId);
    // Task 1 is stamped whatever the entry holds; FromMessage never reads it back.
    message->set_task(kBackupTask);
}

void FromMessage(const BackupData::ScheduleRecord& message, BackupApi::ScheduleEntry& entry,
                 BackupApi::BackupTaskParameters& parameters) {
    entry.id = message.id();
    entry.name = message.name();
    entry.isActive = message.isactive();
    entry.period.time = message.time();
    entry.period.daysOfWeek = message.daysofweek();
    // Backup plug-ins stay as raw text here, whereas the archiving schedule parses them into a
    // set.
    parameters.plugins = message.plugins();
    parameters.preScriptId = message.prescriptid();
    parameters.postScriptId = message.postscriptid();
}

void ToMessage(const BackupApi::ScheduleEntry& entry, const BackupApi::PluginSet& plugins,
               BackupData::ArchivingScheduleRecord* message) {
    message->set_id(entry.id);
    message->set_name(entry.name);
    message->set_isactive(entry.isActive);
    message->set_time(entry.period.time);
    message->set_daysofweek(entry.period.daysOfWeek);
    message->set_workingdays(entry.period.workingDays);
    message->set_daysofmonth(entry.period.daysOfMonth);
    message->set_weeksofmonth(entry.period.weeksOfMonth);
    message->set_months(entry.period.months);
    // Plug-ins become tab-terminated names; a set with only bit 1 gives one name followed by one
    // tab.
    message->set_plugins(BackupApi::PluginSetText(plugins));
    message->set_task(kArchivingTask);
}

BackupApi::PluginSet FromMessage(const BackupData::ArchivingScheduleRecord& message, BackupApi::ScheduleEntry& entry) {
    entry.id = message.id();
    entry.name = message.name();
    entry.isActive = message.isactive();
    entry.period.time = message.time();
    entry.period.daysOfWeek = message.daysofweek();
    entry.period.workingDays = message.workingdays();
    entry.period.daysOfMonth = message.daysofmonth();
    entry.period.weeksOfMonth = message.weeksofmonth();
    entry.period.months = message.months();
    // Every period field is read before the plug-ins are parsed, so if parsing raises, the entry
    // has already been overwritten.
    return BackupApi::PluginSetFromText(message.plugins());
}

// The task is taken from the record's getter, so whatever task the record holds is sent as it is.
void ToMessage(BackupApi::ScheduleRecord& record, BackupData::ScheduleRecord* message) {
    message->set_id(record.GetId());
    message->set_isactive(record.GetIsActive());
    message->set_name(record.GetName());
    message->set_plugins(record.GetPlugins());
    message->set_daysofweek(record.GetDaysOfWeek());
    message->set_time(record.GetTime());
    message->set_task(record.GetTask());
    message->set_prescriptid(record.GetPreScriptId());
    message->set_postscriptid(record.GetPostScriptId());
}

// Here the plug-ins come as text from the record's getter, not from a plug-in set.
void ToMessage(BackupApi::ArchivingScheduleRecord& record, BackupData::ArchivingScheduleRecord* message) {
    message->set_id(record.GetId());
    message->set_name(record.GetName());
    message->set_time(record.GetTime());
    message->set_daysofweek(record.GetDaysOfWeek());
    message->set_workingdays(record.GetWorkingDays());
    message->set_daysofmonth(record.GetDaysOfMonth());
    message->set_weeksofmonth(record.GetWeeksOfMonth());
    message->set_months(record.GetMonths());
    message->set_plugins(record.GetPlugins());
    message->set_task(record.GetTask());
    message->set_isactive(record.GetIsActive());
}

void ToMessage(const BandwidthScheduleRecord& record, BackupMessages::BandwidthSchedule* message) {
    message->set_begin(record.begin);
    message->set_end(record.end);
    message->set_weekends(record.weekends);
    message->set_plugins(record.plugins);
}

void FromMessage(const BackupMessages::BandwidthSchedule& message, BandwidthScheduleRecord& record) {
    record.begin = message.begin();
    record.end = message.end();
    record.weekends = message.weekends();
    record.plugins = message.plugins();
}

void ToMessage(const NodeRecord& record, BackupData::Node* message) {
    // A null path leaves the path field unset rather than empty, so FromMessage later rebuilds a
    // null NodePath.
    if (!record.path.IsNull()) message->set_path(record.path.GetText());
    message->set_name(record.name);
    // An unspecified id goes out as 0. For example, a node without an id reaches the wire as id 0.
    message->set_id(record.id.IsUnspecified() ? 0 : static_cast<std::int32_t>(record.id));
    // Each read goes through the constant conversion, so every unspecified
    // value writes its Debug line, in this order, and is sent all the same.
    message->set_size(record.size);
    message->set_sessionid(record.sessionId);
    // The type travels as its name, and FromMessage maps the name back to the number.
    message->set_type(BackupApi::NodeTypeName(record.type));
    message->set_modificationtime(record.modificationTime);
    message->set_starttime(record.startTime);
    message->set_finishtime(record.finishTime);
    message->set_processedsize(record.processedSize);
    message->set_sentsize(record.sentSize);
    // Only bit 1 of each flag bitset travels. On reading, only bit 1 is set, and the other bits
    // keep their values.
    message->set_has_children(record.hasChildren.test(1));
    message->set_is_hidden(record.isHidden.test(1));
}

void FromMessage(const BackupData::Node& message, NodeRecord& record) {
    // A message without a path gives a default NodePath rather than one built from empty text.
    record.path = message.has_path() ? NodePath(message.path()) : NodePath();
    record.name = message.name();
    record.id = message.id();
    record.size = message.size();
    record.sessionId = message.sessionid();
    record.modificationTime = message.modificationtime();
    record.startTime = message.starttime();
    record.finishTime = message.finishtime();
    record.processedSize = message.processedsize();
    record.sentSize = message.sentsize();
    record.type = BackupApi::NodeTypeFromName(message.type());
    record.hasChildren.set(1, message.has_children());
    record.isHidden.set(1, message.is_hidden());
}

void ToMessage(const SessionRecord& record, BackupData::Session* message) {
    message->set_pluginname(BackupApi::PluginName(record.pluginId));
    message->set_issuccessfully(BackupApi::IsSessionSucceeded(record.state));
    // State 9 is folded into 1 before naming, so a faulted in-progress session reads back as plain
    // in-progress. Success is still judged from the unfolded state on the line above.
    message->set_sessionstate(BackupApi::SessionStateName(
        record.state == kSessionInProcessWithFaults ? kSessionInProcess : record.state));
    message->set_id(record.id);
    message->set_flags(static_cast<std::int32_t>(record.flags.to_ulong()));
    // Any other type is sent as empty text. Neither branch of FromMessage matches it, so the
    // record's type is left as it was.
    message->set_sessiontype(record.type == kSessionTypeBackup    ? "Backup"
                             : record.type == kSessionTypeRestore ? "Restore"
                                                                  : "");

    // mutable_statistics creates the sub-message, so statistics are always present on the wire,
    // even when every value is zero.
    BackupData::Statistics* statistics = message->mutable_statistics();
    statistics->mutable_selected()->set_count(record.selectedCount);
    statistics->mutable_selected()->set_size(record.selectedSize);
    statistics->mutable_changed()->set_count(record.changedCount);
    statistics->mutable_changed()->set_size(record.changedSize);
    statistics->mutable_processed()->set_count(record.processedCount);
    statistics->mutable_processed()->set_size(record.processedSize);
    statistics->mutable_sent()->set_count(record.processedCount);  // no sent count of its own
    statistics->mutable_sent()->set_size(record.sentSize);
    statistics->set_starttime(record.startTime);
    statistics->set_finishtime(record.finishTime);
    statistics->set_errorscount(record.errorsCount);
    statistics->set_removedfilescount(record.removedFilesCount);

    // The session's node: the plug-in's file-system root, identified by the
    // plug-in id. The id is read again through the modifiable conversion,
    // which logs when the plug-in id is 0 (unspecified).
    NodeRecord node;
    // The node id is the plug-in id: plug-in 4 gives node id 4.
    node.id = record.pluginId;
    node.type = kNodeTypeFsRoot;
    BackupData::Node* nodeMessage = message->mutable_node();
    // The node converter writes all its fields first; selection state and id are then set on top.
    // The later set_id replaces the 0 written for an unspecified id.
    ToMessage(node, nodeMessage);
    nodeMessage->set_selectionstate("NotSelected");
    const std::int32_t& nodeId = static_cast<std::int32_t&>(node.id);
    nodeMessage->set_id(nodeId);
}

void FromMessage(const BackupData::Session& message, SessionRecord& record) {
    record.pluginId = BackupApi::PluginIdFromName(message.pluginname());
    record.state = BackupApi::SessionStateFromName(message.sessionstate());
    record.id = message.id();
    // Masking with 7 keeps the three low bits: wire flags 13 (binary 1101) become 5 (binary 101).
    record.flags = std::bitset<3>(static_cast<std::uint32_t>(message.flags()) & 7u);
    // A type text other than Backup or Restore leaves the record's type unchanged.
    if (message.sessiontype() == "Backup") {
        record.type = kSessionTypeBackup;
    } else if (message.sessiontype() == "Restore") {
        record.type = kSessionTypeRestore;
    }
    const BackupData::Statistics& statistics = message.statistics();
    record.selectedCount = statistics.selected().count();
    record.selectedSize = statistics.selected().size();
    record.changedCount = statistics.changed().count();
    record.changedSize = statistics.changed().size();
    record.processedCount = statistics.processed().count();
    record.processedSize = statistics.processed().size();
    // The sent count on the wire is not read back; only the sent size is.
    record.sentSize = statistics.sent().size();
    record.startTime = statistics.starttime();
    record.finishTime = statistics.finishtime();
    record.removedFilesCount = statistics.removedfilescount();
    // The value passes through uint32 before int32, so a value with the top bit set lands as a
    // negative int32.
    record.errorsCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(statistics.errorscount()));
}

void ToMessage(const ConnectionTestDescriptorRecord& record, BackupData::ConnectionTestDescriptor* message) {
    // Checking comes before writing, so a bad state or time throws with the message untouched.
    const DescriptorValues values = CheckedDescriptor(record);
    WriteDescriptor(record, values, message);
}

void ToMessage(const ConnectionTestStageRecord& record, BackupData::ConnectionTestStageResult* message) {
    const DescriptorValues values = CheckedDescriptor(record);
    // -1.0 marks "no duration" and is compared exactly, so -1.0000001 s is converted to -1000 ms
    // and sent.
    const bool hasDuration = record.duration != -1.0;
    // The duration is converted before any write, so an out-of-range duration also leaves the
    // message unchanged.
    const std::int64_t duration = hasDuration ? Milliseconds(record.duration, "duration") : 0;
    WriteDescriptor(record, values, message->mutable_state_descriptor());
    message->set_name(record.name);
    if (hasDuration) message->set_duration_in_millisec(duration);
    // Only -1 marks "no size"; any other value, negatives included, is sent.
    if (record.dataSize != -1) message->set_data_size_in_bytes(record.dataSize);
}

void ToMessage(const ConnectionTestResultRecord& record, BackupData::ConnectionTestResult* message) {
    // Built aside and merged, so that a rejected stage leaves the message as
    // it was; merging sets and appends exactly what writing in place would.
    BackupData::ConnectionTestResult converted;
    // The cast to the base record picks the descriptor overload for the result's own state.
    ToMessage(static_cast<const ConnectionTestDescriptorRecord&>(record), converted.mutable_state_descriptor());
    // Stages are appended in record order. The first rejected stage throws out of the loop, and
    // the scratch message is then discarded.
    for (const ConnectionTestStageRecord& stage : record.stages) ToMessage(stage, converted.add_stage_result());
    message->MergeFrom(converted);
}
