/*
 * Translates the service's numeric codes to texts and back by linear search over fixed tables of
 * code and text pairs, with a per-table fallback when nothing matches. Plug-in ids use their own
 * table holding a name and a display title. Reverse lookup of plug-in names uses a separate search
 * table, ignores ASCII case, and asks the operating system which id the system-state name maps to.
 * The remaining functions test whether a code belongs to a fixed set.
 */
#include "OpenBackupApi/model/NameTables.h"

#include <cstdint>
#include <initializer_list>

#include "foundation/SystemInfo.h"
#include "foundation/TextConversion.h"

namespace BackupApi {

const std::string PluginNameSuffix = "BackupPlugin";

namespace {

struct Entry {
    int code;
    const char* text;
};

// Returns the text of the first entry with the code, or the fallback; for example
// NameOf(kSeedingModes, 2, kUndefined) gives "PreSeeding" and a code of 7 gives "Undefined".
template <std::size_t N>
std::string NameOf(const Entry (&table)[N], int code, const char* fallback) {
    for (const Entry& entry : table) {
        if (entry.code == code) return entry.text;
    }
    return fallback;
}

// Tables are in ascending order of their codes, so the first equal text is
// the one with the lowest code ("Server" is 21, never 31).
template <std::size_t N>
int CodeOf(const Entry (&table)[N], const std::string& text, int fallback) {
    for (const Entry& entry : table) {
        if (text == entry.text) return entry.code;
    }
    return fallback;
}

const char kUndefined[] = "Undefined";
const char kUndefinedPlugin[] = "UndefinedBackupPlugin";
const char kUndefinedPluginTitle[] = "Undefined plugin";
const char kUndefinedNodeType[] = "UndefinedNodeType";
// Node-type fallback for unknown text; the node table holds no entry with this code, since its
// highest is 125.
const int kUnknownNodeType = 126;
// Stands for "ask the operating system" in the name search below.
const int kSystemStateByOs = -1;

struct Plugin {
    int id;
    const char* name;
    const char* title;
};

// Ids 2 and 7 share a name and title, and no entry has id 9, so PluginName(9) falls back to
// "UndefinedBackupPlugin".
const Plugin kPlugins[] = {
    {1, "FsBackupPlugin", "Files and folders"},
    {2, "SystemStateBackupPlugin", "System state"},
    {3, "MsSqlBackupPlugin", "MS SQL"},
    {4, "ExchangeBackupPlugin", "Exchange"},
    {5, "RemovableMediaBackupPlugin", "Removable media"},
    {6, "NetworkSharesBackupPlugin", "Network shares"},
    {7, "SystemStateBackupPlugin", "System state"},
    {8, "VMWareBackupPlugin", "VMware"},
    {10, "VssMsSqlBackupPlugin", "MS SQL (VSS)"},
    {11, "VssSharePointBackupPlugin", "SharePoint (VSS)"},
    {12, "OracleBackupPlugin", "Oracle"},
    {13, "SimsBackupPlugin", "SIMS data"},
    {14, "VssHyperVBackupPlugin", "Hyper-V (VSS)"},
    {15, "MySqlBackupPlugin", "MySql"},
};

// The order in which a name is looked for.
const Entry kPluginSearch[] = {
    {1, "FsBackupPlugin"},
    {kSystemStateByOs, "SystemStateBackupPlugin"},
    {3, "MsSqlBackupPlugin"},
    {4, "ExchangeBackupPlugin"},
    {6, "NetworkSharesBackupPlugin"},
    {5, "RemovableMediaBackupPlugin"},
    {8, "VMWareBackupPlugin"},
    {10, "VssMsSqlBackupPlugin"},
    {11, "VssSharePointBackupPlugin"},
    {12, "OracleBackupPlugin"},
    {13, "SimsBackupPlugin"},
    {14, "VssHyperVBackupPlugin"},
    {15, "MySqlBackupPlugin"},
};

const Entry kProgramStatuses[] = {
    {1, "Idle"},     {2, "Backup"},   {3, "Restore"},  {4, "RegSync"},
    {5, "Suspended"}, {6, "Failed"},  {7, "Limited"},  {8, "Scanning"},
    {9, "PreBackupScriptRunning"},    {10, "PostBackupScriptRunning"},
};

const Entry kSeedingModes[] = {
    {0, "Normal"},
    {1, "Seeding"},
    {2, "PreSeeding"},
};

const Entry kSessionStates[] = {
    {1, "InProcess"},   {2, "Failed"},     {3, "Aborted"},
    {4, "Limited"},     {5, "Completed"},  {6, "Interrupted"},
    {7, "NotStarted"},  {8, "CompletedWithErrors"}, {9, "InProcessWithFaults"},
    {10, "OverQuota"},  {11, "NoSelection"}, {12, "Restarted"},
};

const Entry kSessionTypes[] = {
    {1, "Backup"},
    {2, "Restore"},
    {3, "Continuous data protection"},
    {4, "Cleaning"},
    {5, "Consistency check"},
};

const Entry kConnectionTestStates[] = {
    {1, "NotStarted"}, {2, "Running"}, {3, "Succeeded"}, {4, "Failed"}, {5, "Cancelled"},
};

// Some texts repeat under several codes ("Server" at 21 and 31, "Database" at 23, 33 and 102).
// NodeTypeName gives each code its text, but NodeTypeFromName("Database") returns 23, the first
// match.
const Entry kNodeTypes[] = {
    // File system
    {0, "FsRoot"}, {1, "FixedDrive"}, {2, "File"}, {3, "Folder"}, {4, "Link"},
    {5, "BlockDevice"}, {6, "CharacterDevice"}, {7, "NamedPipe"}, {8, "Socket"}, {9, "Whiteout"},
    // System state
    {10, "SystemStateRoot"}, {11, "SystemState"},
    // Exchange
    {20, "ExchangeRoot"}, {21, "Server"}, {22, "StorageGroup"}, {23, "Database"}, {24, "Log"},
    {25, "Metadata"}, {26, "BackupDocument"},
    // MS SQL
    {30, "MsSqlRoot"}, {31, "Server"}, {32, "Instance"}, {33, "Database"},
    // Network shares
    {40, "NetworkSharesRoot"}, {41, "ShareHost"}, {42, "Share"},
    // VSS
    {50, "VSS Writer"}, {51, "VSS Writer Component"}, {52, "VSS File"}, {53, "VSS Database"},
    {54, "VSS Log"}, {55, "VSS Instance"}, {56, "VSS File Group"}, {57, "VSS Symlink"},
    // VMware
    {60, "VMWareRoot"}, {61, "vCenter"}, {62, "Datacenter"}, {63, "VMFolder"}, {64, "ComputeResource"},
    {65, "ResourcePool"}, {66, "VirtualMachine"}, {67, "VirtualDisk"}, {68, "Cluster"}, {69, "HostSystem"},
    // SharePoint
    {80, "SharePointRoot"},
    // Oracle
    {90, "OracleRoot"}, {91, "OracleServer"}, {92, "OracleBackupPiece"},
    // SIMS
    {100, "SimsRoot"}, {101, "SimsInstance"}, {102, "Database"}, {103, "SimsShared"}, {104, "SimsDMS"},
    {105, "Discover"},
    // Hyper-V
    {110, "HyperVRoot"}, {111, "HyperVInitialStore"}, {112, "HyperVVirtualMachine"},
    {113, "HyperVVirtualMachineName"},
    // MySQL
    {120, "MySqlRoot"}, {121, "MySqlServer"}, {122, "MySqlInnoDBData"}, {123, "MySqlDatabase"},
    {124, "MySqlTable"}, {125, "MySqlBackupPiece"},
};

// Returns a pointer into the static table, valid for the program's lifetime, or null for an id the
// table lacks.
const Plugin* FindPlugin(int pluginId) {
    for (const Plugin& plugin : kPlugins) {
        if (plugin.id == pluginId) return &plugin;
    }
    return nullptr;
}

bool OneOf(int code, std::initializer_list<int> codes) {
    for (int candidate : codes) {
        if (candidate == code) return true;
    }
    return false;
}

}  // namespace

std::string PluginName(int pluginId) {
    const Plugin* plugin = FindPlugin(pluginId);
    return plugin != nullptr ? plugin->name : kUndefinedPlugin;
}

std::string PluginTitle(int pluginId) {
    const Plugin* plugin = FindPlugin(pluginId);
    return plugin != nullptr ? plugin->title : kUndefinedPluginTitle;
}

// The system-state entry carries the marker code instead of an id because both 2 and 7 bear that
// name; a name matching no entry gives 0.
int PluginIdFromName(const std::string& name) {
    for (const Entry& entry : kPluginSearch) {
        // Equal lengths and equal bytes after ASCII upper-casing.
        if (CompareNoCase(name, entry.text) != 0) continue;
        // The operating system is queried only in this branch, so no other name can throw here.
        if (entry.code == kSystemStateByOs) return IsVistaOrLater() ? 7 : 2;
        return entry.code;
    }
    return 0;
}

std::string ProgramStatusName(int status) { return NameOf(kProgramStatuses, status, kUndefined); }
int ProgramStatusFromName(const std::string& name) { return CodeOf(kProgramStatuses, name, 0); }

std::string SeedingModeName(int mode) { return NameOf(kSeedingModes, mode, kUndefined); }
int SeedingModeFromName(const std::string& name) { return CodeOf(kSeedingModes, name, 0); }

std::string SessionStateName(int state) { return NameOf(kSessionStates, state, kUndefined); }
int SessionStateFromName(const std::string& name) { return CodeOf(kSessionStates, name, 0); }

std::string SessionTypeName(int type) { return NameOf(kSessionTypes, type, kUndefined); }
int SessionTypeFromName(const std::string& name) { return CodeOf(kSessionTypes, name, 0); }

std::string NodeTypeName(int nodeType) { return NameOf(kNodeTypes, nodeType, kUndefinedNodeType); }
// Unknown text gives 126 rather than 0, since 0 is the code of "FsRoot" in this table.
int NodeTypeFromName(const std::string& name) { return CodeOf(kNodeTypes, name, kUnknownNodeType); }

std::string ConnectionTestStateName(int state) { return NameOf(kConnectionTestStates, state, kUndefined); }

// Walks ids 1 to 15 in order, skipping 5 and 9, strips the suffix and keeps each short name once.
// Id 1 gives "Fs", and ids 2 and 7 both yield "SystemState", so it appears once, at id 2's place.
std::vector<std::string> PluginShortNames() {
    std::vector<std::string> names;
    for (int id = 1; id <= 15; ++id) {
        if (id == 5 || id == 9) continue;
        const std::string name = PluginName(id);
        // find gives the suffix's offset, 2 for "FsBackupPlugin"; were the suffix absent it would
        // give npos and substr would keep the whole name.
        const std::string shortName = name.substr(0, name.find(PluginNameSuffix));
        bool present = false;
        // A linear check over the names kept so far, which never exceed 12.
        for (const std::string& known : names) present = present || known == shortName;
        if (!present) names.push_back(shortName);
    }
    return names;
}

// Divides by 16 until one digit remains, so 42 (0x2A) gives '2', 9 gives '9', and -1 gives 'f'.
char HexDigitOf(int value) {
    static const char kDigits[] = "0123456789abcdef";
    // A negative value is read as its 32-bit two's-complement pattern.
    std::uint32_t pattern = static_cast<std::uint32_t>(value);
    while (pattern >= 16) pattern /= 16;
    return kDigits[pattern];
}

int HexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    // A non-digit and the digit '0' both give 0, so a caller cannot tell them apart by the result.
    return 0;
}

// Each predicate is a fixed-set test on raw codes; for plug-ins, 7 is in both the VSS and
// system-state sets while 2 is only a system-state id.
bool IsVssPlugin(int pluginId) { return OneOf(pluginId, {4, 7, 10, 11, 14}); }
bool IsSystemStatePlugin(int pluginId) { return OneOf(pluginId, {2, 7}); }
bool IsVssOrVMWareSimsMySqlPlugin(int pluginId) { return IsVssPlugin(pluginId) || OneOf(pluginId, {8, 13, 15}); }
bool IsFsMediaSharesOrVistaStatePlugin(int pluginId) { return OneOf(pluginId, {1, 5, 6, 7}); }
bool IsSessionRunning(int state) { return OneOf(state, {1, 9}); }
// Succeeded states are 5, 8 and 11 of the session-state table: Completed, CompletedWithErrors and
// NoSelection.
bool IsSessionSucceeded(int state) { return OneOf(state, {5, 8, 11}); }
// Backup types are 1 and 3 (Backup and Continuous data protection), so IsBackupOrRestoreSession
// holds for 1, 2 and 3.
bool IsBackupSession(int type) { return OneOf(type, {1, 3}); }
bool IsRestoreSession(int type) { return type == 2; }
bool IsBackupOrRestoreSession(int type) { return IsRestoreSession(type) || IsBackupSession(type); }
bool IsCleaningOrCheckSession(int type) { return OneOf(type, {4, 5}); }

}  // namespace BackupApi
