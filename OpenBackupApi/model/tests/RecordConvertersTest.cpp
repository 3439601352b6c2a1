/*
 * Tests the ToMessage and FromMessage converters between plain record structs and protobuf
 * messages, covering servers, shares, scripts, schedules, nodes, sessions, connection tests and
 * the optional integral wrappers. A typical test fills a record, converts it, passes the message
 * through OverTheWire so that only fields marked present survive, and checks each field. It then
 * converts back into a record that is already filled, to see which fields are overwritten, reset
 * to defaults or kept. Reading a wrapper that holds its reserved value writes a debug line, which
 * ScopedRecordingLogger captures so that tests can compare the exact lines and their order.
 */
#include "OpenBackupApi/model/RecordConverters.h"

#include "Data.pb.h"
#include "Messages.pb.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/RecordingLogger.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::ExpectInvalidArgument;
using Lines = std::vector<std::string>;

// These are the debug lines a wrapper writes when read while it holds its reserved value. The text
// differs for an integer read through a const conversion, an integer read through a non-const
// reference, and an enumeration.
const char kIntegerConst[] = "Integral type assertion failed: Unspecified integer value used in const cast operation.";
const char kIntegerNonConst[] =
    "Integral type assertion failed: Unspecified integer value used in non-const cast operation.";
const char kEnumerationConst[] =
    "Integral type assertion failed: Unspecified enumeration value used in const cast operation.";

// The message as the peer sees it: written to bytes and read back, so that
// only the fields marked present survive.
template <class M>
M OverTheWire(const M& message) {
    std::string bytes;
    // The partial serialise and parse calls keep a missing required field from failing here, so
    // each test checks IsInitialized itself.
    EXPECT_TRUE(message.SerializePartialToString(&bytes));
    M received;
    EXPECT_TRUE(received.ParsePartialFromString(bytes));
    return received;
}

// ---- servers, shares, scripts ----------------------------------------------

TEST(RecordConvertersTest, ServerRecordsTravelEveryFieldBothWays) {
    // The logger is created before any conversion so the final check sees every line the server
    // records could produce.
    testsupport::ScopedRecordingLogger log;

    MySqlServerInfo mySql;
    mySql.name = "db1";
    mySql.credentials = MySqlCredentials("root", "my-s3cret");
    mySql.pathToLocalBackupFolder = "/var/backups";
    mySql.port = 3306;
    BackupData::MySqlServer mySqlMessage;
    ToMessage(mySql, &mySqlMessage);
    mySqlMessage = OverTheWire(mySqlMessage);
    EXPECT_TRUE(mySqlMessage.IsInitialized());
    EXPECT_EQ("db1", mySqlMessage.name());
    EXPECT_EQ("root", mySqlMessage.user());
    EXPECT_EQ("my-s3cret", mySqlMessage.password());
    EXPECT_EQ("/var/backups", mySqlMessage.pathtolocalbackupfolder());
    EXPECT_EQ(3306u, mySqlMessage.port());
    MySqlServerInfo mySqlBack;
    FromMessage(mySqlMessage, mySqlBack);
    EXPECT_EQ(mySql.name, mySqlBack.name);
    EXPECT_EQ(mySql.credentials.user, mySqlBack.credentials.user);
    EXPECT_EQ(mySql.credentials.password, mySqlBack.credentials.password);
    EXPECT_EQ(mySql.pathToLocalBackupFolder, mySqlBack.pathToLocalBackupFolder);
    EXPECT_EQ(3306u, mySqlBack.port);

    OracleServerInfo oracle;
    oracle.name = "orcl";
    oracle.credentials = OracleCredentials("system", "ora-s3cret");
    oracle.pathToLocalBackupFolder = "/u01/backup";
    BackupData::OracleServer oracleMessage;
    ToMessage(oracle, &oracleMessage);
    oracleMessage = OverTheWire(oracleMessage);
    EXPECT_TRUE(oracleMessage.IsInitialized());
    EXPECT_EQ("orcl", oracleMessage.name());
    EXPECT_EQ("system", oracleMessage.user());
    EXPECT_EQ("ora-s3cret", oracleMessage.password());
    EXPECT_EQ("/u01/backup", oracleMessage.pathtolocalbackupfolder());
    OracleServerInfo oracleBack;
    FromMessage(oracleMessage, oracleBack);
    EXPECT_EQ(oracle.name, oracleBack.name);
    EXPECT_EQ(oracle.credentials.user, oracleBack.credentials.user);
    EXPECT_EQ(oracle.credentials.password, oracleBack.credentials.password);
    EXPECT_EQ(oracle.pathToLocalBackupFolder, oracleBack.pathToLocalBackupFolder);

    VMWareServerInfo vmware;
    vmware.name = "vcenter";
    // The negative port checks that its sign survives the message in both directions.
    vmware.credentials = VMWareCredentials("admin", "vm-s3cret", -443);
    BackupData::VMWareServer vmwareMessage;
    ToMessage(vmware, &vmwareMessage);
    vmwareMessage = OverTheWire(vmwareMessage);
    EXPECT_TRUE(vmwareMessage.IsInitialized());
    EXPECT_EQ("vcenter", vmwareMessage.name());
    EXPECT_EQ("admin", vmwareMessage.user());
    EXPECT_EQ("vm-s3cret", vmwareMessage.password());
    EXPECT_EQ(-443, vmwareMessage.port());
    VMWareServerInfo vmwareBack;
    FromMessage(vmwareMessage, vmwareBack);
    EXPECT_EQ(vmware.name, vmwareBack.name);
    EXPECT_EQ(vmware.credentials.user, vmwareBack.credentials.user);
    EXPECT_EQ(vmware.credentials.password, vmwareBack.credentials.password);
    EXPECT_EQ(-443, vmwareBack.credentials.port);

    for (bool windowsAuthentication : {true, false}) {
        MsSqlServerInfo msSql;
        msSql.name = "SQL01\\INSTANCE";
        msSql.credentials = BackupApi::MsSqlCredentials("sa", "sql-s3cret", windowsAuthentication);
        BackupData::MsSqlServer msSqlMessage;
        ToMessage(msSql, &msSqlMessage);
        msSqlMessage = OverTheWire(msSqlMessage);
        EXPECT_TRUE(msSqlMessage.IsInitialized());
        EXPECT_EQ("SQL01\\INSTANCE", msSqlMessage.name());
        EXPECT_EQ("sa", msSqlMessage.user());
        EXPECT_EQ("sql-s3cret", msSqlMessage.password());
        EXPECT_EQ(windowsAuthentication, msSqlMessage.windowsauthentication());
        MsSqlServerInfo msSqlBack;
        // The record starts with the opposite flag, so a flag that is not copied would fail the
        // check.
        msSqlBack.credentials.windowsAuthentication = !windowsAuthentication;
        FromMessage(msSqlMessage, msSqlBack);
        EXPECT_EQ(msSql.name, msSqlBack.name);
        EXPECT_EQ(msSql.credentials.user, msSqlBack.credentials.user);
        EXPECT_EQ(msSql.credentials.password, msSqlBack.credentials.password);
        EXPECT_EQ(windowsAuthentication, msSqlBack.credentials.windowsAuthentication);
    }

    // Nothing of a server record reaches the log.
    EXPECT_FALSE(log.AnyContains("s3cret"));
}

// The available flag is always sent, even as false. secondFlag has no message field, and reading a
// message resets it to false.
TEST(RecordConvertersTest, ShareSendsAvailableAndNeverTheSecondFlag) {
    struct {
        const char* name;
        bool available;
    } const cases[] = {{"available", true}, {"not available", false}};
    for (const auto& c : cases) {
        NetworkShareInfo share;
        share.path = "\\\\nas\\data";
        share.credentials = NetworkShareCredentials("ann", "share-s3cret", "CORP", c.available);
        share.credentials.secondFlag = true;
        BackupData::NetworkShare message;
        ToMessage(share, &message);
        message = OverTheWire(message);
        EXPECT_EQ("\\\\nas\\data", message.path()) << c.name;
        EXPECT_EQ("CORP", message.domain()) << c.name;
        EXPECT_EQ("ann", message.username()) << c.name;
        EXPECT_EQ("share-s3cret", message.password()) << c.name;
        EXPECT_TRUE(message.has_available()) << c.name << ": false is sent as a present false";
        EXPECT_EQ(c.available, message.available()) << c.name;

        NetworkShareInfo back;
        back.credentials.secondFlag = true;
        FromMessage(message, back);
        EXPECT_EQ(share.path, back.path) << c.name;
        EXPECT_EQ("CORP", back.credentials.domain) << c.name;
        EXPECT_EQ("ann", back.credentials.userName) << c.name;
        EXPECT_EQ("share-s3cret", back.credentials.password) << c.name;
        EXPECT_EQ(c.available, back.credentials.available) << c.name;
        EXPECT_FALSE(back.credentials.secondFlag) << c.name;
    }

    // A message with no available field reads as false, overwriting the prior true.
    BackupData::NetworkShare withoutAvailable;
    withoutAvailable.set_path("p");
    NetworkShareInfo back;
    back.credentials.available = true;
    FromMessage(withoutAvailable, back);
    EXPECT_FALSE(back.credentials.available);
}

// Credentials, timeout and the failure flag are sent even when empty or zero. A message without
// them reads them as defaults.
TEST(RecordConvertersTest, ScriptSendsEveryFieldAndReadsAbsentOnesAsDefaults) {
    struct {
        const char* name;
        ScriptInfo script;
    } cases[2];
    cases[0].name = "all set";
    cases[0].script.id = 7;
    cases[0].script.name = "pre";
    cases[0].script.credentials = "CORP\\ann:script-s3cret";
    cases[0].script.timeout = 300;
    cases[0].script.failSessionOnError = true;
    cases[0].script.content = "echo start";
    cases[1].name = "zero timeout, no failure flag";
    cases[1].script.id = -2;
    cases[1].script.content = "x";
    for (const auto& c : cases) {
        BackupData::Script message;
        ToMessage(c.script, &message);
        message = OverTheWire(message);
        EXPECT_TRUE(message.has_credentials() && message.has_timeout() && message.has_fail_session_on_error())
            << c.name << ": the optional fields are always sent";
        EXPECT_EQ(c.script.id, message.id()) << c.name;
        EXPECT_EQ(c.script.name, message.name()) << c.name;
        EXPECT_EQ(c.script.credentials, message.credentials()) << c.name;
        EXPECT_EQ(c.script.timeout, message.timeout()) << c.name;
        EXPECT_EQ(c.script.failSessionOnError, message.fail_session_on_error()) << c.name;
        EXPECT_EQ(c.script.content, message.content()) << c.name;

        ScriptInfo back;
        FromMessage(message, back);
        EXPECT_EQ(c.script.id, back.id) << c.name;
        EXPECT_EQ(c.script.name, back.name) << c.name;
        EXPECT_EQ(c.script.credentials, back.credentials) << c.name;
        EXPECT_EQ(c.script.timeout, back.timeout) << c.name;
        EXPECT_EQ(c.script.failSessionOnError, back.failSessionOnError) << c.name;
        EXPECT_EQ(c.script.content, back.content) << c.name;
    }

    BackupData::Script bare;
    bare.set_id(3);
    bare.set_name("n");
    bare.set_content("c");
    // The record starts with case 0's values, so each default must actively overwrite them.
    ScriptInfo back = cases[0].script;
    FromMessage(bare, back);
    EXPECT_EQ("", back.credentials);
    EXPECT_EQ(0, back.timeout);
    EXPECT_FALSE(back.failSessionOnError);
    EXPECT_EQ("c", back.content);
}

// ---- schedules --------------------------------------------------------------

TEST(RecordConvertersTest, BackupScheduleAlwaysSendsTaskOne) {
    // Only time and daysOfWeek come from the constructor. The other four period fields set here
    // have no place in this record, so they are not sent.
    BackupApi::SchedulePeriod period(3600, 21);
    period.workingDays = 1;
    period.daysOfMonth = 2;
    period.weeksOfMonth = 3;
    period.months = 4;
    const BackupApi::ScheduleEntry entry(12, "Nightly", false, period);
    const BackupApi::BackupTaskParameters parameters("FsBackupPlugin\t", 5, 6);
    BackupData::ScheduleRecord message;
    ToMessage(entry, parameters, &message);
    message = OverTheWire(message);
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ(12, message.id());
    EXPECT_EQ("Nightly", message.name());
    EXPECT_FALSE(message.isactive());
    EXPECT_EQ(3600, message.time());
    EXPECT_EQ(21, message.daysofweek());
    EXPECT_EQ("FsBackupPlugin\t", message.plugins());
    EXPECT_EQ(5, message.prescriptid());
    EXPECT_EQ(6, message.postscriptid());
    // A backup schedule always carries task 1.
    EXPECT_EQ(1, message.task());

    message.set_task(3);  // never read back
    // These distinct values show that FromMessage leaves the four unsent period fields untouched.
    BackupApi::SchedulePeriod kept;
    kept.workingDays = 9;
    kept.daysOfMonth = 8;
    kept.weeksOfMonth = 7;
    kept.months = 6;
    BackupApi::ScheduleEntry entryBack(0, "", true, kept);
    BackupApi::BackupTaskParameters parametersBack;
    FromMessage(message, entryBack, parametersBack);
    EXPECT_EQ(12, entryBack.id);
    EXPECT_EQ("Nightly", entryBack.name);
    EXPECT_FALSE(entryBack.isActive);
    EXPECT_EQ(3600, entryBack.period.time);
    EXPECT_EQ(21, entryBack.period.daysOfWeek);
    EXPECT_EQ(9, entryBack.period.workingDays);
    EXPECT_EQ(8, entryBack.period.daysOfMonth);
    EXPECT_EQ(7, entryBack.period.weeksOfMonth);
    EXPECT_EQ(6, entryBack.period.months);
    EXPECT_EQ("FsBackupPlugin\t", parametersBack.plugins);
    EXPECT_EQ(5, parametersBack.preScriptId);
    EXPECT_EQ(6, parametersBack.postScriptId);
}

TEST(RecordConvertersTest, ArchivingScheduleCarriesThePluginSetAsText) {
    BackupApi::SchedulePeriod period(7200, 127);
    period.workingDays = 1;
    // The cast keeps the high bit without overflowing a signed literal.
    period.daysOfMonth = static_cast<std::int32_t>(0x80000001u);  // the 1st and the last day
    period.weeksOfMonth = 18;
    period.months = 0xFFF;
    const BackupApi::ScheduleEntry entry(4, "Archive", true, period);
    BackupApi::PluginSet plugins;
    // Bits 1 and 15 are set, and they become the text "FsBackupPlugin\tMySqlBackupPlugin\t".
    plugins.set(1).set(15);
    BackupData::ArchivingScheduleRecord message;
    ToMessage(entry, plugins, &message);
    message = OverTheWire(message);
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ(4, message.id());
    EXPECT_EQ("Archive", message.name());
    EXPECT_TRUE(message.isactive());
    EXPECT_EQ(7200, message.time());
    EXPECT_EQ(127, message.daysofweek());
    EXPECT_EQ(1, message.workingdays());
    EXPECT_EQ(period.daysOfMonth, message.daysofmonth());
    EXPECT_EQ(18, message.weeksofmonth());
    EXPECT_EQ(0xFFF, message.months());
    EXPECT_EQ("FsBackupPlugin\tMySqlBackupPlugin\t", message.plugins());
    // An archiving schedule always carries task 5, and every period field travels.
    EXPECT_EQ(5, message.task());

    message.set_task(1);  // never read back
    BackupApi::ScheduleEntry back;
    // This FromMessage returns the plug-in set parsed from the text instead of filling a
    // parameters struct.
    const BackupApi::PluginSet pluginsBack = FromMessage(message, back);
    EXPECT_EQ(plugins, pluginsBack);
    EXPECT_EQ(4, back.id);
    EXPECT_EQ("Archive", back.name);
    EXPECT_TRUE(back.isActive);
    EXPECT_EQ(7200, back.period.time);
    EXPECT_EQ(127, back.period.daysOfWeek);
    EXPECT_EQ(1, back.period.workingDays);
    EXPECT_EQ(period.daysOfMonth, back.period.daysOfMonth);
    EXPECT_EQ(18, back.period.weeksOfMonth);
    EXPECT_EQ(0xFFF, back.period.months);

    BackupData::ArchivingScheduleRecord empty;
    // An empty message has no plug-in text, so it gives an empty set.
    EXPECT_TRUE(FromMessage(empty, back).none());
}

TEST(RecordConvertersTest, BandwidthScheduleBothWays) {
    BandwidthScheduleRecord record;
    // The -1 begin checks that a negative value survives both ways.
    record.begin = -1;
    record.end = 64800;
    record.weekends = true;
    record.plugins = "FsBackupPlugin\t";
    BackupMessages::BandwidthSchedule message;
    ToMessage(record, &message);
    message = OverTheWire(message);
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ(-1, message.begin());
    EXPECT_EQ(64800, message.end());
    EXPECT_TRUE(message.weekends());
    EXPECT_EQ("FsBackupPlugin\t", message.plugins());
    BandwidthScheduleRecord back;
    FromMessage(message, back);
    EXPECT_EQ(-1, back.begin);
    EXPECT_EQ(64800, back.end);
    EXPECT_TRUE(back.weekends);
    EXPECT_EQ("FsBackupPlugin\t", back.plugins);
}

// ---- nodes --------------------------------------------------------------------

TEST(RecordConvertersTest, NodeTravelsFieldByFieldWithItsNormalisedPath) {
    NodeRecord node;
    node.sessionId = 12;
    node.id = 34;
    node.name = "Reports";
    // The slashes become backslashes and the trailing separator is dropped, giving
    // "\Data\Reports".
    node.path = NodePath("/Data/Reports/");
    node.type = 3;  // Folder
    node.size = 1234567890123;
    node.modificationTime = 1700000000;
    // Only bit 1 of each three-bit set is sent, as a present bool.
    node.hasChildren = std::bitset<3>("010");
    node.isHidden = std::bitset<3>("101");  // bit 1 off: not hidden
    node.processedSize = 100;
    node.sentSize = 50;
    node.startTime = 1700000100;
    node.finishTime = 1700000200;

    testsupport::ScopedRecordingLogger log;
    BackupData::Node message;
    // These fields are preset to show that ToMessage leaves alone the fields the node record does
    // not hold.
    message.set_selectionstate("Selected");
    message.set_priority("High");
    ToMessage(node, &message);
    // A fully specified record reads no reserved value, so no debug lines are written.
    EXPECT_EQ(Lines{}, log.At(LogLevelDebug));
    message = OverTheWire(message);
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ("\\Data\\Reports", message.path());
    EXPECT_EQ("Reports", message.name());
    EXPECT_EQ(34, message.id());
    EXPECT_EQ(12, message.sessionid());
    EXPECT_EQ("Folder", message.type());
    EXPECT_EQ(1234567890123, message.size());
    EXPECT_EQ(1700000000, message.modificationtime());
    EXPECT_EQ(1700000100, message.starttime());
    EXPECT_EQ(1700000200, message.finishtime());
    EXPECT_EQ(100, message.processedsize());
    EXPECT_EQ(50, message.sentsize());
    EXPECT_TRUE(message.has_children());
    EXPECT_TRUE(message.has_is_hidden());
    EXPECT_FALSE(message.is_hidden());
    // Fields the node record does not hold are left as they were.
    EXPECT_EQ("Selected", message.selectionstate());
    EXPECT_EQ("High", message.priority());
    EXPECT_FALSE(message.has_plugin());
    EXPECT_FALSE(message.has_selection_type());

    NodeRecord back;
    back.hasChildren = std::bitset<3>("101");  // bits 0 and 2 are kept
    FromMessage(message, back);
    EXPECT_EQ(NodePath("\\Data\\Reports"), back.path);
    EXPECT_EQ("\\Data\\Reports", back.path.GetText());
    EXPECT_EQ("Reports", back.name);
    EXPECT_EQ(34, static_cast<std::int32_t>(back.id));
    EXPECT_EQ(12, static_cast<std::int32_t>(back.sessionId));
    EXPECT_EQ(3, static_cast<std::int32_t>(back.type));
    EXPECT_EQ(1234567890123, static_cast<std::int64_t>(back.size));
    EXPECT_EQ(1700000000, static_cast<std::int64_t>(back.modificationTime));
    EXPECT_EQ(1700000100, static_cast<std::int64_t>(back.startTime));
    EXPECT_EQ(1700000200, static_cast<std::int64_t>(back.finishTime));
    EXPECT_EQ(100, static_cast<std::int64_t>(back.processedSize));
    EXPECT_EQ(50, static_cast<std::int64_t>(back.sentSize));
    // Bit 1 comes from the message (true) and joins the kept bits 0 and 2, giving 111.
    EXPECT_EQ(std::bitset<3>("111"), back.hasChildren);
    // The message's false clears bit 1, and the default bits 0 and 2 were already clear.
    EXPECT_EQ(std::bitset<3>("000"), back.isHidden);
}

// Each case changes a default record, converts it, and compares the debug lines; every unspecified
// value still reaches the message.
TEST(RecordConvertersTest, UnspecifiedNodeValuesAreSentAfterTheirDebugLines) {
    struct Case {
        const char* name;
        std::function<void(NodeRecord&)> change;
        Lines lines;
        std::function<void(const BackupData::Node&)> check;
    };
    const std::vector<Case> cases = {
        {"defaults: only the type is unspecified",
         [](NodeRecord&) {},
         {kEnumerationConst},
         [](const BackupData::Node& m) {
             EXPECT_EQ("UndefinedNodeType", m.type());
             EXPECT_TRUE(m.has_id());
             EXPECT_EQ(0, m.id());
             EXPECT_FALSE(m.has_path());
         }},
        {"size -1",
         [](NodeRecord& n) {
             n.type = 0;
             n.size = -1;
         },
         {kIntegerConst},
         [](const BackupData::Node& m) {
             EXPECT_EQ(-1, m.size());
             EXPECT_EQ("FsRoot", m.type());
         }},
        {"several, in field order",
         [](NodeRecord& n) {
             n.size = -1;
             n.sessionId = -1;
             n.sentSize = -1;
         },
         {kIntegerConst, kIntegerConst, kEnumerationConst, kIntegerConst},
         [](const BackupData::Node& m) {
             EXPECT_EQ(-1, m.size());
             EXPECT_EQ(-1, m.sessionid());
             EXPECT_EQ(-1, m.sentsize());
         }},
        {"an unspecified id is sent as 0 without a line",
         [](NodeRecord& n) {
             n.type = 2;
             n.id = 0;
         },
         {},
         [](const BackupData::Node& m) { EXPECT_TRUE(m.has_id()); }},
    };
    for (const Case& c : cases) {
        NodeRecord node;
        // The logger starts after the change, so the captured lines come from ToMessage alone.
        c.change(node);
        testsupport::ScopedRecordingLogger log;
        BackupData::Node message;
        ToMessage(node, &message);
        EXPECT_EQ(c.lines, log.At(LogLevelDebug)) << c.name;
        c.check(OverTheWire(message));
    }
}

TEST(RecordConvertersTest, NodeFromMessageReadsAbsentFieldsAsDefaults) {
    BackupData::Node message;
    // "folder" is not in the name table, so it reads as type 126.
    message.set_type("folder");  // outside the table: case matters
    NodeRecord back;
    back.path = NodePath("\\old");
    back.isHidden.set(1);
    FromMessage(message, back);
    // An absent path overwrites "\old" with a null path. An absent is_hidden clears bit 1, and an
    // absent id reads as unspecified.
    EXPECT_TRUE(back.path.IsNull());
    EXPECT_EQ(126, static_cast<std::int32_t>(back.type));
    EXPECT_FALSE(back.isHidden.test(1));
    EXPECT_TRUE(back.id.IsUnspecified());

    // An empty path string, unlike an absent one, gives a non-null path with one component.
    message.set_path("");
    FromMessage(message, back);
    ASSERT_FALSE(back.path.IsNull());
    EXPECT_EQ(1u, back.path.GetComponentCount());
}

// ---- sessions -----------------------------------------------------------------

SessionRecord FullSession() {
    // Every field is filled with a distinct value, and errorsCount is negative to check that its
    // sign survives.
    SessionRecord s;
    s.id = 77;
    s.pluginId = 3;  // MsSqlBackupPlugin
    s.startTime = 1700000000;
    s.finishTime = 1700003600;
    s.selectedSize = 1000;
    s.selectedCount = 10;
    s.changedSize = 900;
    s.changedCount = 9;
    s.processedSize = 800;
    s.processedCount = 8;
    s.sentSize = 700;
    s.errorsCount = -5;
    s.state = 5;  // Completed
    s.type = 1;
    s.removedFilesCount = 3;
    s.flags = std::bitset<3>("101");
    return s;
}

// The plug-in id becomes a name and also the id of an embedded root node. The state and type
// become text, and success is worked out from the state.
TEST(RecordConvertersTest, SessionTravelsWithItsTotalsAndPluginNode) {
    const SessionRecord session = FullSession();
    BackupData::Session message;
    ToMessage(session, &message);
    message = OverTheWire(message);
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ("MsSqlBackupPlugin", message.pluginname());
    EXPECT_EQ("Completed", message.sessionstate());
    EXPECT_TRUE(message.issuccessfully());
    EXPECT_EQ("Backup", message.sessiontype());
    EXPECT_EQ(77, message.id());
    EXPECT_EQ(5, message.flags());
    const BackupData::Statistics& statistics = message.statistics();
    EXPECT_EQ(10, statistics.selected().count());
    EXPECT_EQ(1000, statistics.selected().size());
    EXPECT_EQ(9, statistics.changed().count());
    EXPECT_EQ(900, statistics.changed().size());
    EXPECT_EQ(8, statistics.processed().count());
    EXPECT_EQ(800, statistics.processed().size());
    // No sent count is kept, so the processed count (8) is sent in its place.
    EXPECT_EQ(8, statistics.sent().count()) << "the sent count is the processed count";
    EXPECT_EQ(700, statistics.sent().size());
    EXPECT_EQ(1700000000, statistics.starttime());
    EXPECT_EQ(1700003600, statistics.finishtime());
    EXPECT_EQ(-5, statistics.errorscount());
    EXPECT_EQ(3, statistics.removedfilescount());
    EXPECT_FALSE(statistics.has_nodestatus());
    const BackupData::Node& node = message.node();
    EXPECT_EQ(3, node.id());
    EXPECT_EQ("FsRoot", node.type());
    EXPECT_EQ("NotSelected", node.selectionstate());
    EXPECT_FALSE(node.has_path());

    SessionRecord back;
    FromMessage(message, back);
    EXPECT_EQ(session.id, back.id);
    EXPECT_EQ(session.pluginId, back.pluginId);
    EXPECT_EQ(session.startTime, back.startTime);
    EXPECT_EQ(session.finishTime, back.finishTime);
    EXPECT_EQ(session.selectedSize, back.selectedSize);
    EXPECT_EQ(session.selectedCount, back.selectedCount);
    EXPECT_EQ(session.changedSize, back.changedSize);
    EXPECT_EQ(session.changedCount, back.changedCount);
    EXPECT_EQ(session.processedSize, back.processedSize);
    EXPECT_EQ(session.processedCount, back.processedCount);
    EXPECT_EQ(session.sentSize, back.sentSize);
    EXPECT_EQ(session.errorsCount, back.errorsCount);
    EXPECT_EQ(session.state, back.state);
    EXPECT_EQ(session.type, back.type);
    EXPECT_EQ(session.removedFilesCount, back.removedFilesCount);
    EXPECT_EQ(session.flags, back.flags);
}

// Worked rows: states 5, 8 and 11 count as successful, while 9, 2 and 42 do not. Type 3 still
// sends a present, empty type text. Plug-in 0 logs one non-const integer line while filling the
// embedded node.
TEST(RecordConvertersTest, SessionStateAndTypeRules) {
    struct {
        const char* name;
        std::int32_t pluginId, state, type;
        const char* pluginName;
        const char* stateText;
        bool succeeded;
        const char* typeText;
        Lines lines;
    } const cases[] = {
        {"in process with faults goes as in process", 1, 9, 1, "FsBackupPlugin", "InProcess", false, "Backup", {}},
        {"completed with errors succeeded", 1, 8, 2, "FsBackupPlugin", "CompletedWithErrors", true, "Restore", {}},
        {"nothing selected succeeded", 1, 11, 1, "FsBackupPlugin", "NoSelection", true, "Backup", {}},
        {"another type goes as the empty text", 1, 2, 3, "FsBackupPlugin", "Failed", false, "", {}},
        {"state outside the table", 1, 42, 0, "FsBackupPlugin", "Undefined", false, "", {}},
        {"plug-in 0 logs its node id", 0, 5, 1, "UndefinedBackupPlugin", "Completed", true, "Backup",
         {kIntegerNonConst}},
    };
    for (const auto& c : cases) {
        SessionRecord session;
        session.pluginId = c.pluginId;
        session.state = c.state;
        session.type = c.type;
        // A processed count of 4 must reappear as the sent count in every case.
        session.processedCount = 4;
        testsupport::ScopedRecordingLogger log;
        BackupData::Session message;
        ToMessage(session, &message);
        EXPECT_EQ(c.lines, log.At(LogLevelDebug)) << c.name;
        message = OverTheWire(message);
        EXPECT_EQ(c.pluginName, message.pluginname()) << c.name;
        EXPECT_EQ(c.stateText, message.sessionstate()) << c.name;
        EXPECT_EQ(c.succeeded, message.issuccessfully()) << c.name;
        EXPECT_TRUE(message.has_sessiontype()) << c.name;
        EXPECT_EQ(c.typeText, message.sessiontype()) << c.name;
        EXPECT_EQ(4, message.statistics().sent().count()) << c.name;
        EXPECT_EQ(c.pluginId, message.node().id()) << c.name;
    }
}

TEST(RecordConvertersTest, SessionFromMessageKeepsAnUnknownTypeAndCutsWideNumbers) {
    struct {
        const char* sessionType;
        std::int32_t expectedType;
    } const types[] = {{"Backup", 1}, {"Restore", 2}, {"Cleaning", 6}, {"backup", 6}, {"", 6}};
    for (const auto& t : types) {
        BackupData::Session message;
        message.set_sessiontype(t.sessionType);
        SessionRecord record;
        record.type = 6;
        FromMessage(message, record);
        EXPECT_EQ(t.expectedType, record.type) << t.sessionType;
    }

    BackupData::Session message;
    // Plug-in names match without regard to case, so this reads as id 15.
    message.set_pluginname("mysqlbackupplugin");
    message.set_sessionstate("InProcessWithFaults");
    message.set_flags(13);  // only the low three bits are kept
    // The value 2^32 + 7 keeps only its low 32 bits, giving 7.
    message.mutable_statistics()->set_errorscount((std::int64_t{1} << 32) + 7);
    SessionRecord record = FullSession();
    FromMessage(message, record);
    EXPECT_EQ(15, record.pluginId);
    EXPECT_EQ(9, record.state);
    EXPECT_EQ(std::bitset<3>("101"), record.flags);
    EXPECT_EQ(7, record.errorsCount);
    // Absent totals read as 0.
    EXPECT_EQ(0, record.selectedCount);
    EXPECT_EQ(0, record.sentSize);
    EXPECT_EQ(0, record.removedFilesCount);
}

// ---- connection tests -------------------------------------------------------

TEST(RecordConvertersTest, ConnectionTestTimesBecomeMilliseconds) {
    struct {
        const char* name;
        double duration;
        std::int64_t dataSize;
        bool hasDuration;
        std::int64_t durationMs;
        bool hasDataSize;
    } const cases[] = {
        {"one and a half seconds", 1.5, 4096, true, 1500, true},
        {"truncated", 0.0019, 0, true, 1, true},
        {"truncated toward zero", -0.0019, -2, true, -1, true},
        {"not measured", -1.0, -1, false, 0, false},
    };
    for (const auto& c : cases) {
        ConnectionTestStageRecord stage;
        stage.state = 3;
        stage.startTime = 2.5;
        stage.finishTime = 4.0;
        stage.name = "Upload";
        stage.duration = c.duration;
        stage.dataSize = c.dataSize;
        BackupData::ConnectionTestStageResult message;
        ToMessage(stage, &message);
        message = OverTheWire(message);
        EXPECT_TRUE(message.IsInitialized()) << c.name;
        // State 3 maps to Succeeded, and the times of 2.5 and 4.0 seconds become 2500 and 4000.
        EXPECT_EQ(BackupData::ConnectionTestDescriptor::Succeeded, message.state_descriptor().state()) << c.name;
        EXPECT_EQ(2500, message.state_descriptor().start_time_in_millisec()) << c.name;
        EXPECT_EQ(4000, message.state_descriptor().finish_time_in_millisec()) << c.name;
        EXPECT_FALSE(message.state_descriptor().has_error()) << c.name;
        EXPECT_EQ("Upload", message.name()) << c.name;
        EXPECT_EQ(c.hasDuration, message.has_duration_in_millisec()) << c.name;
        EXPECT_EQ(c.durationMs, message.duration_in_millisec()) << c.name;
        EXPECT_EQ(c.hasDataSize, message.has_data_size_in_bytes()) << c.name;
        // The size is compared only when present, because an absent field would read back as its
        // default.
        if (c.hasDataSize) {
            EXPECT_EQ(c.dataSize, message.data_size_in_bytes()) << c.name;
        }
    }
}

TEST(RecordConvertersTest, ConnectionTestErrorTravelsOnlyWithACode) {
    ConnectionTestDescriptorRecord quiet;
    // A zero code means no error, so the message text is dropped.
    quiet.error = Exception("ignored without a code", 0);
    BackupData::ConnectionTestDescriptor message;
    ToMessage(quiet, &message);
    EXPECT_FALSE(OverTheWire(message).has_error());
    // A default record's state maps to NotStarted.
    EXPECT_EQ(BackupData::ConnectionTestDescriptor::NotStarted, message.state());

    ConnectionTestDescriptorRecord failed;
    failed.state = 4;
    failed.error = Exception("Host unreachable", -7);
    ToMessage(failed, &message);
    message = OverTheWire(message);
    ASSERT_TRUE(message.has_error());
    EXPECT_EQ(-7, message.error().code());
    EXPECT_EQ("Host unreachable", message.error().message());
}

TEST(RecordConvertersTest, ConnectionTestResultKeepsStageOrder) {
    ConnectionTestResultRecord result;
    result.state = 2;
    result.startTime = 1;
    for (const char* name : {"Resolve", "Connect", "Upload"}) {
        ConnectionTestStageRecord stage;
        stage.name = name;
        result.stages.push_back(stage);
    }
    BackupData::ConnectionTestResult message;
    ToMessage(result, &message);
    message = OverTheWire(message);
    EXPECT_TRUE(message.IsInitialized());
    // State 2 maps to Running, and a start of 1 second becomes 1000.
    EXPECT_EQ(BackupData::ConnectionTestDescriptor::Running, message.state_descriptor().state());
    EXPECT_EQ(1000, message.state_descriptor().start_time_in_millisec());
    ASSERT_EQ(3, message.stage_result_size());
    EXPECT_EQ("Resolve", message.stage_result(0).name());
    EXPECT_EQ("Connect", message.stage_result(1).name());
    EXPECT_EQ("Upload", message.stage_result(2).name());
    // A default stage, such as the last one here, reports NotStarted.
    EXPECT_EQ(BackupData::ConnectionTestDescriptor::NotStarted, message.stage_result(2).state_descriptor().state());
}

// Each case is rejected with an invalid argument: states 0, 6 and -1, a non-number or infinite
// time, and a value of 1e17 seconds, which is 1e20 milliseconds and beyond the 64-bit range.
TEST(RecordConvertersTest, ConnectionTestValuesOutsideTheMessageAreRejected) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct {
        const char* name;
        std::int32_t state;
        double startTime;
        double duration;
    } const cases[] = {
        {"state 0", 0, 0, -1.0},        {"state 6", 6, 0, -1.0},          {"state -1", -1, 0, -1.0},
        {"start not a number", 1, nan, -1.0}, {"start infinite", 1, infinity, -1.0},
        {"start beyond 64-bit milliseconds", 1, 1e17, -1.0}, {"duration not a number", 1, 0, nan},
        {"duration beyond 64-bit milliseconds", 1, 0, -1e17},
    };
    for (const auto& c : cases) {
        ConnectionTestStageRecord stage;
        stage.state = c.state;
        stage.startTime = c.startTime;
        stage.duration = c.duration;
        stage.name = "stage";

        BackupData::ConnectionTestStageResult stageMessage;
        ExpectInvalidArgument([&] { ToMessage(stage, &stageMessage); }, nullptr, c.name);
        // The stage message must stay empty after the rejection, with no fields written before it.
        EXPECT_EQ(0u, stageMessage.ByteSizeLong()) << c.name << ": nothing written";

        ConnectionTestResultRecord result;
        // A valid first stage comes before the bad one, so the check proves that a failure partway
        // through leaves the whole result message empty.
        result.stages.push_back(ConnectionTestStageRecord());
        result.stages.push_back(stage);
        BackupData::ConnectionTestResult resultMessage;
        ExpectInvalidArgument([&] { ToMessage(result, &resultMessage); }, nullptr, c.name);
        EXPECT_EQ(0u, resultMessage.ByteSizeLong()) << c.name << ": nothing written";
    }
}

// ---- the unspecified-value wrapper ------------------------------------------

TEST(RecordConvertersTest, OptionalIntegralLogsEveryReadOfTheReservedValue) {
    testsupport::ScopedRecordingLogger log;
    // Int64 and enumeration wrappers built with -1 hold the reserved value, and a default
    // OptionalId is unspecified.
    const OptionalInt64 constSize(-1);
    OptionalId id;
    OptionalEnumeration type(-1);
    const std::int64_t a = constSize;
    // Binding a non-const reference logs at the time of binding, even though 5 is written through
    // it afterwards.
    std::int32_t& b = id;
    b = 5;  // written through the reference
    const std::int32_t c = static_cast<const OptionalEnumeration&>(type);
    const OptionalInt32 specified(0);
    // A specified 0 reads without logging.
    const std::int32_t d = specified;
    EXPECT_EQ(-1, a);
    EXPECT_EQ(5, static_cast<std::int32_t>(id));
    EXPECT_FALSE(id.IsUnspecified());
    EXPECT_EQ(-1, c);
    EXPECT_EQ(0, d);
    // Exactly three lines are written, in read order. The later read of id (now 5) adds none.
    EXPECT_EQ((Lines{kIntegerConst, kIntegerNonConst, kEnumerationConst}), log.At(LogLevelDebug));
}

}  // namespace
