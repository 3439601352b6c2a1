/*
 * Checks the fixed code-to-text tables of the backup model in both directions: plug-in ids, names,
 * titles and short names, program and session states, seeding modes, connection-test states and
 * node types, plus the membership predicates over plug-in and session codes and the two
 * hexadecimal digit helpers. Each test lists its expected rows literally and compares them with
 * the lookup functions. Codes outside a table give a fallback text, and texts outside it give 0
 * or, for node types, 126.
 */
#include "OpenBackupApi/model/NameTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace BackupApi;

// One row of a two-way table: the code and the exact text expected for it.
struct NameCase {
    int code;
    const char* text;
};

// Every row both ways, where the text maps back to the code.
void ExpectTable(const char* table, const std::function<std::string(int)>& name,
                 const std::function<int(const std::string&)>& code, const std::vector<NameCase>& rows) {
    // Each row is checked as code to text and then text back to code, so a table where two codes
    // share one text cannot use this helper.
    for (const NameCase& row : rows) {
        EXPECT_EQ(row.text, name(row.code)) << table << " " << row.code;
        EXPECT_EQ(row.code, code(row.text)) << table << " " << row.text;
    }
}

// A second copy of the plug-in table, kept on purpose: names, titles and ids
// are typed independently from the documented plug-in table, not copied from
// NameTables.cpp, so that a slip in one copy shows in the other. The same
// holds for the other name tables below.
TEST(NameTablesTest, PluginNamesTitlesAndIds) {
    // Ids 2 and 7 share name and title, and 0, 16 and -1 fall outside the table and get the same
    // texts as id 9.
    const struct {
        int id;
        const char* name;
        const char* title;
    } rows[] = {
        {1, "FsBackupPlugin", "Files and folders"},
        {2, "SystemStateBackupPlugin", "System state"},
        {3, "MsSqlBackupPlugin", "MS SQL"},
        {4, "ExchangeBackupPlugin", "Exchange"},
        {5, "RemovableMediaBackupPlugin", "Removable media"},
        {6, "NetworkSharesBackupPlugin", "Network shares"},
        {7, "SystemStateBackupPlugin", "System state"},
        {8, "VMWareBackupPlugin", "VMware"},
        {9, "UndefinedBackupPlugin", "Undefined plugin"},
        {10, "VssMsSqlBackupPlugin", "MS SQL (VSS)"},
        {11, "VssSharePointBackupPlugin", "SharePoint (VSS)"},
        {12, "OracleBackupPlugin", "Oracle"},
        {13, "SimsBackupPlugin", "SIMS data"},
        {14, "VssHyperVBackupPlugin", "Hyper-V (VSS)"},
        {15, "MySqlBackupPlugin", "MySql"},
        {0, "UndefinedBackupPlugin", "Undefined plugin"},
        {16, "UndefinedBackupPlugin", "Undefined plugin"},
        {-1, "UndefinedBackupPlugin", "Undefined plugin"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.name, PluginName(row.id)) << row.id;
        EXPECT_EQ(row.title, PluginTitle(row.id)) << row.id;
    }
    // Plug-in names are matched case-insensitively but whole and untrimmed; the name shared by ids
    // 2 and 7 maps back to 7, and "UndefinedBackupPlugin" maps to 0 even though PluginName(9)
    // returns it.
    const NameCase ids[] = {
        {1, "FsBackupPlugin"},  {1, "fsbackupplugin"}, {1, "FSBACKUPPLUGIN"},  {6, "networksharesbackupplugin"},
        {5, "RemovableMediaBackupPlugin"}, {15, "MySqlBackupPlugin"},
        // Linux counts as an operating system after major version 5.
        {7, "SystemStateBackupPlugin"}, {7, "systemstatebackupplugin"},
        {0, ""}, {0, "FsBackupPlugin "}, {0, " FsBackupPlugin"}, {0, "UndefinedBackupPlugin"}, {0, "Fs"},
    };
    for (const NameCase& row : ids) EXPECT_EQ(row.code, PluginIdFromName(row.text)) << "'" << row.text << "'";
    EXPECT_EQ("BackupPlugin", PluginNameSuffix);
    // The short names are the plug-in names without the suffix, in id order, leaving out ids 5, 7
    // and 9.
    EXPECT_EQ((std::vector<std::string>{"Fs", "SystemState", "MsSql", "Exchange", "NetworkShares", "VMWare",
                                        "VssMsSql", "VssSharePoint", "Oracle", "Sims", "VssHyperV", "MySql"}),
              PluginShortNames());
}

TEST(NameTablesTest, StatusModeStateTypeAndTestStateTables) {
    // These four tables are one-to-one, so each row can be checked both ways through ExpectTable.
    ExpectTable("program status", ProgramStatusName, ProgramStatusFromName,
                {{1, "Idle"}, {2, "Backup"}, {3, "Restore"}, {4, "RegSync"}, {5, "Suspended"}, {6, "Failed"},
                 {7, "Limited"}, {8, "Scanning"}, {9, "PreBackupScriptRunning"}, {10, "PostBackupScriptRunning"}});
    ExpectTable("seeding mode", SeedingModeName, SeedingModeFromName,
                {{0, "Normal"}, {1, "Seeding"}, {2, "PreSeeding"}});
    ExpectTable("session state", SessionStateName, SessionStateFromName,
                {{1, "InProcess"}, {2, "Failed"}, {3, "Aborted"}, {4, "Limited"}, {5, "Completed"},
                 {6, "Interrupted"}, {7, "NotStarted"}, {8, "CompletedWithErrors"}, {9, "InProcessWithFaults"},
                 {10, "OverQuota"}, {11, "NoSelection"}, {12, "Restarted"}});
    ExpectTable("session type", SessionTypeName, SessionTypeFromName,
                {{1, "Backup"}, {2, "Restore"}, {3, "Continuous data protection"}, {4, "Cleaning"},
                 {5, "Consistency check"}});
    // Connection-test states are checked one way only; 0 and 6, just outside the table, give
    // "Undefined".
    const NameCase testStates[] = {{1, "NotStarted"}, {2, "Running"}, {3, "Succeeded"}, {4, "Failed"},
                                   {5, "Cancelled"},  {0, "Undefined"}, {6, "Undefined"}};
    for (const NameCase& row : testStates) EXPECT_EQ(row.text, ConnectionTestStateName(row.code)) << row.code;

    // Outside the tables: "Undefined" one way, 0 the other; texts compare
    // exactly.
    for (int code : {0, 11, -1, 1000}) EXPECT_EQ("Undefined", ProgramStatusName(code)) << code;
    for (int code : {3, -1}) EXPECT_EQ("Undefined", SeedingModeName(code)) << code;
    for (int code : {0, 13}) EXPECT_EQ("Undefined", SessionStateName(code)) << code;
    for (int code : {0, 6}) EXPECT_EQ("Undefined", SessionTypeName(code)) << code;
    // Unlike plug-in names, program status texts compare case-sensitively, and "Undefined" itself
    // maps to 0 rather than to a code.
    for (const char* text : {"idle", "IDLE", " Idle", "Idle ", "", "Undefined"}) {
        EXPECT_EQ(0, ProgramStatusFromName(text)) << "'" << text << "'";
    }
    EXPECT_EQ(0, SeedingModeFromName("seeding"));
    EXPECT_EQ(0, SessionStateFromName("completed"));
    EXPECT_EQ(0, SessionTypeFromName("Undefined"));
}

TEST(NameTablesTest, NodeTypesWithSharedTextsAndTheUnknownCode) {
    // Several codes share one text, such as "Server" for 21 and 31 and "Database" for 23, 33 and
    // 102; codes 12, 70, 126 and -1 give "UndefinedNodeType", while 0 is a real type here.
    const NameCase names[] = {
        {0, "FsRoot"},        {9, "Whiteout"},         {11, "SystemState"},    {21, "Server"},
        {31, "Server"},       {23, "Database"},        {33, "Database"},       {102, "Database"},
        {26, "BackupDocument"}, {42, "Share"},         {50, "VSS Writer"},     {57, "VSS Symlink"},
        {61, "vCenter"},      {69, "HostSystem"},      {80, "SharePointRoot"}, {92, "OracleBackupPiece"},
        {105, "Discover"},    {113, "HyperVVirtualMachineName"}, {125, "MySqlBackupPiece"},
        {12, "UndefinedNodeType"}, {126, "UndefinedNodeType"}, {-1, "UndefinedNodeType"}, {70, "UndefinedNodeType"},
    };
    for (const NameCase& row : names) EXPECT_EQ(row.text, NodeTypeName(row.code)) << row.code;
    // A shared text maps back to the lowest of its codes, 21 and 23, unlike the plug-in table
    // where 2 and 7 give 7; an unknown or wrongly cased text gives 126, not 0, and so does
    // "UndefinedNodeType" itself.
    const NameCase codes[] = {
        {21, "Server"}, {23, "Database"}, {3, "Folder"}, {50, "VSS Writer"}, {61, "vCenter"}, {121, "MySqlServer"},
        {126, "folder"}, {126, "VSSWriter"}, {126, ""}, {126, "UndefinedNodeType"},
    };
    for (const NameCase& row : codes) EXPECT_EQ(row.code, NodeTypeFromName(row.text)) << "'" << row.text << "'";
}

TEST(NameTablesTest, MembershipTests) {
    const struct {
        const char* name;
        std::function<bool(int)> test;
        std::vector<int> members;
    } tests[] = {
        {"IsVssPlugin", IsVssPlugin, {4, 7, 10, 11, 14}},
        {"IsSystemStatePlugin", IsSystemStatePlugin, {2, 7}},
        {"IsVssOrVMWareSimsMySqlPlugin", IsVssOrVMWareSimsMySqlPlugin, {4, 7, 8, 10, 11, 13, 14, 15}},
        {"IsFsMediaSharesOrVistaStatePlugin", IsFsMediaSharesOrVistaStatePlugin, {1, 5, 6, 7}},
        {"IsSessionRunning", IsSessionRunning, {1, 9}},
        {"IsSessionSucceeded", IsSessionSucceeded, {5, 8, 11}},
        {"IsBackupSession", IsBackupSession, {1, 3}},
        {"IsRestoreSession", IsRestoreSession, {2}},
        {"IsBackupOrRestoreSession", IsBackupOrRestoreSession, {1, 2, 3}},
        {"IsCleaningOrCheckSession", IsCleaningOrCheckSession, {4, 5}},
    };
    // Every code from -2 to 20 is tried and the found list must equal the members exactly, so any
    // extra code in that range fails the test.
    for (const auto& t : tests) {
        std::vector<int> found;
        for (int code = -2; code <= 20; ++code) {
            if (t.test(code)) found.push_back(code);
        }
        EXPECT_EQ(t.members, found) << t.name;
    }
}

TEST(NameTablesTest, HexDigits) {
    const struct {
        int value;
        char digit;
    } digits[] = {{0, '0'}, {9, '9'}, {10, 'a'}, {11, 'b'}, {15, 'f'}, {16, '1'}, {255, 'f'}, {4096, '1'},
                  {-1, 'f'}, {-2147483647 - 1, '8'}};
    // The expected character is the leading digit of the value in hexadecimal, negatives read as
    // 32-bit two's complement: 255 is 0xff and gives 'f', 4096 is 0x1000 and gives '1', and
    // INT_MIN is 0x80000000 and gives '8'.
    for (const auto& d : digits) EXPECT_EQ(d.digit, HexDigitOf(d.value)) << d.value;
    const struct {
        char digit;
        int value;
    } values[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'A', 10}, {'b', 11}, {'B', 11}, {'f', 15},
                  {'F', 15}, {'g', 0}, {'x', 0}, {' ', 0}, {'\0', 0}};
    // Both letter cases are accepted, and any character that is not a hexadecimal digit, the null
    // character included, gives 0.
    for (const auto& v : values) EXPECT_EQ(v.value, HexDigitValue(v.digit)) << int(v.digit);
}

}  // namespace
