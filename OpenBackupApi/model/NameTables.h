#pragma once
// The client's vocabulary of the service's words: plug-in ids and names,
// program statuses, seeding modes, session states and types, node types and
// connection-test states, each translated in one direction by a free
// function, plus membership tests over the codes.
//
// Every table is closed and fixed. Code to text falls back to the table's
// default text ("Undefined"; "UndefinedBackupPlugin", "Undefined plugin",
// "UndefinedNodeType"); text to code falls back to 0 (126 for node types).
// Texts are compared exactly (byte for byte), except plug-in names, which are
// compared without regard to ASCII case. Nothing here throws except
// PluginIdFromName, when the operating-system version it needs for
// "SystemStateBackupPlugin" cannot be read. Pure; any thread.

#include <string>
#include <vector>

namespace BackupApi {

// "BackupPlugin": every plug-in name ends with it.
extern const std::string PluginNameSuffix;

std::string PluginName(int pluginId);
std::string PluginTitle(int pluginId);
// "SystemStateBackupPlugin" gives 7 on systems after major version 5, else 2.
int PluginIdFromName(const std::string& name);

std::string ProgramStatusName(int status);
int ProgramStatusFromName(const std::string& name);

std::string SeedingModeName(int mode);
int SeedingModeFromName(const std::string& name);

std::string SessionStateName(int state);
int SessionStateFromName(const std::string& name);

std::string SessionTypeName(int type);
int SessionTypeFromName(const std::string& name);

std::string NodeTypeName(int nodeType);
int NodeTypeFromName(const std::string& name);

std::string ConnectionTestStateName(int state);

// The plug-in names without the suffix, each once, in id order.
std::vector<std::string> PluginShortNames();

// The leading hexadecimal digit of `value` (lower case).
char HexDigitOf(int value);
// The value of a hexadecimal digit of either case; 0 for any other character.
int HexDigitValue(char digit);

bool IsVssPlugin(int pluginId);
bool IsSystemStatePlugin(int pluginId);
bool IsVssOrVMWareSimsMySqlPlugin(int pluginId);
bool IsFsMediaSharesOrVistaStatePlugin(int pluginId);
bool IsSessionRunning(int state);
bool IsSessionSucceeded(int state);
bool IsBackupSession(int type);
bool IsRestoreSession(int type);
bool IsBackupOrRestoreSession(int type);
bool IsCleaningOrCheckSession(int type);

// Codes the client compares against.
enum ApplicationStatusCode {
    kApplicationNotInitialized = 1,
    kApplicationInitializing = 2,
    kApplicationRunning = 3,
    kApplicationTearingdown = 4,
    kApplicationFailedTeardown = 5,
};
// The program statuses of ProgramStatusFromName; 0 for a text the table
// does not hold.
enum ProgramStatusCode {
    kProgramStatusUnknown = 0,
    kProgramStatusIdle = 1,
    kProgramStatusBackup = 2,
    kProgramStatusRestore = 3,
    kProgramStatusRegSync = 4,
    kProgramStatusSuspended = 5,
    kProgramStatusFailed = 6,
    kProgramStatusLimited = 7,
    kProgramStatusScanning = 8,
    kProgramStatusPreBackupScript = 9,
    kProgramStatusPostBackupScript = 10,
};

}  // namespace BackupApi
