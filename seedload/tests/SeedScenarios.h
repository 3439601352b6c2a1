#pragma once
// The scenarios and client files that the seed-load procedure's tests share:
// the in-process logic tests (SeedProcedureTest) and the real-machine runs
// (SeedMachineTest).

#include "testsupport/double/Journal.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <string>
#include <vector>

namespace seedtests {

using seedrig::MachineSetup;
using Methods = std::vector<std::string>;

constexpr char kPassword[] = "Pw-7q2Zr-Unique";
inline std::string Progress(const std::string& status, const std::string& plugin = "") {
    std::string text = "programStatus: \"" + status + "\"";
    if (!plugin.empty()) text += " currentPlugin: \"" + plugin + "\"";
    return text;
}

// `count` progress replies of a busy service under the scenario's `field`.
inline std::string Repeated(const std::string& field, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += field + " { " + Progress("Backup") + " }\n";
    return text;
}

inline std::string Session(int id, const std::string& type, const std::string& state, int changed, int processed,
                    const std::string& plugin = "FsBackupPlugin") {
    return "session { id: " + std::to_string(id) + " sessionType: \"" + type + "\" sessionState: \"" + state +
           "\" pluginName: \"" + plugin + "\" statistics { changed { count: 1 size: " + std::to_string(changed) +
           " } processed { count: 1 size: " + std::to_string(processed) + " } } }";
}

// A client at `version` with three plug-ins (one the name table does not
// know), a backup that plays five progress replies, one list of running
// sessions and a final list with a backup session of each known plug-in.
inline std::string BackupScenario(const std::string& version) {
    std::string text;
    if (!version.empty()) text += "version: \"" + version + "\"\n";
    text += "require_authorize: true\n"
            "status_polls_before_running: 2\n"
            "plugin: \"FsBackupPlugin\"\n"
            "plugin: \"systemstatebackupplugin\"\n"
            "plugin: \"NoSuchPlugin\"\n";
    for (int i = 0; i < 5; ++i) text += "backup_progress { " + Progress("Backup", "FsBackupPlugin") + " }\n";
    text += "recent_sessions { " + Session(7, "Backup", "InProcess", 100, 50) + " " +
            Session(8, "Restore", "InProcess", 1000, 1000) + " " +
            Session(9, "Continuous data protection", "InProcessWithFaults", 7, 3) + " " +
            Session(6, "Backup", "Completed", 10000, 10000) + " }\n";
    text += "final_sessions { " + Session(7, "Backup", "Completed", 100, 100) + " " +
            Session(3, "Restore", "Completed", 0, 0) + " " +
            Session(5, "Backup", "Interrupted", 0, 0, "systemstatebackupplugin") + " }\n";
    return text;
}

// The sections that the seed load must leave byte for byte, in the form in
// which the client's INI engine writes them (a blank line ends every
// section).
constexpr char kOtherSections[] =
    "[Logging]\r\n"
    "; kept as it is\r\n"
    "LogLevel=Debug\r\n"
    "\r\n"
    "[Backup]\r\n"
    "Exclude=*.tmp\r\n"
    "\r\n";

inline std::string ClientConfig(const std::string& generalLines) {
    return "[General]\r\n" + generalLines + "\r\n" + kOtherSections;
}

inline std::string DefaultConfig() {
    return ClientConfig("User=Alice\r\nPassword=" + std::string(kPassword) + "\r\nInstallationId=ab-12\r\n");
}

inline MachineSetup NewClientSetup() {
    MachineSetup setup;
    setup.configIni = DefaultConfig();
    setup.clientBranding = {{1, "BrandOne"}, {8, "https://storage.example"}, {21, "Miravane"}};
    setup.scenario = BackupScenario("12.1.1.12243");
    return setup;
}

// The methods of the calls made to the first instance, or to every later
// one, in order (a SeedMachine or a ScriptedMachine).
template <class Machine>
inline Methods CallsOf(const Machine& machine, bool firstInstance) {
    Methods methods;
    for (const servicedouble::JournalLine& line : machine.Service()->ReadJournal()) {
        if (!line.IsCall()) continue;
        if ((line.instance == 1) == firstInstance) methods.push_back(line.name);
    }
    return methods;
}

}  // namespace seedtests
