#pragma once
// A temporary machine for one seed-load test, removed with everything it
// started when the object goes:
// - a client folder with config.ini, the client's branding file
//   ("Backup.branding.config") and running stand-ins of the client's
//   marker executable ("Miravane.exe") and of its own process
//   ("Kestrune.exe"), real executables (a copy of a small sleeper);
// - a disk folder holding the test driver (a program that runs the seed
//   worker with the timings it is given) and its "Backup.Branding.config",
//   which names the service's port;
// - the backup-service double under its supervisor, on a free loopback
//   port, with a scenario and a journal of every call;
// - a program-data folder for the driver's log (PROGRAMDATA).
//
// The seed load kills processes by marker text, so every test that uses a
// machine runs in a PID namespace of its own (tamberlo_tests ISOLATED; the
// CTest resource lock "seed_processes" where no namespace can be made). The
// machine's own paths hold no marker text except the stand-ins' and the
// double's names. The procedure's logic tests use the in-process
// ScriptedMachine instead.

#include "foundation/Process.h"
#include "testsupport/double/ServiceDoubleRig.h"
#include "seedload/SeedTimings.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace seedrig {

struct MachineSetup {
    // An existing empty folder to lay the machine out in, kept with what it
    // holds when the machine goes (the demo's); empty: a new temporary
    // folder, removed with the machine.
    std::string root;
    // The bytes of the client's config.ini; no file when `writeConfig` is
    // false.
    bool writeConfig = true;
    std::string configIni;
    // Parameters of the client's branding file; no file when
    // `writeClientBranding` is false.
    bool writeClientBranding = true;
    std::map<int, std::string> clientBranding;
    // The name of the disk folder below the machine's root.
    std::string diskFolderName = "disk";
    // Parameters of the driver's branding file besides the port.
    std::map<int, std::string> diskBranding;
    // Whether the test driver is placed in the disk folder.
    bool placeDriver = true;
    // The stand-ins of the client's processes.
    bool startMarker = true;
    bool startClientProcess = true;
    // The double's scenario in protobuf text form; no service when empty.
    std::string scenario;
    // The double's port; 0: a free one.
    unsigned short servicePort = 0;
};

// How the driver ended.
struct DriverRun {
    bool exited = false;  // false: still running at the limit, then killed
    int exitCode = -1;
    std::string output;   // its standard output
    std::string errors;   // its standard error
};

class SeedMachine {
public:
    explicit SeedMachine(const MachineSetup& setup);
    SeedMachine(const SeedMachine&) = delete;
    SeedMachine& operator=(const SeedMachine&) = delete;
    ~SeedMachine();

    const std::string& Root() const { return root_; }
    const std::string& ClientDir() const { return clientDir_; }
    const std::string& DiskDir() const { return diskDir_; }
    const std::string& ProgramDataDir() const { return programDataDir_; }
    std::string ClientConfigPath() const;
    std::string ClientBrandingPath() const;
    // The driver's branding file. A program that runs the worker in its own
    // process against this machine (the seed-polling benchmark) makes it the
    // default branding file of that process.
    std::string DiskBrandingPath() const;
    int Port() const { return port_; }
    // The double under its supervisor (its journal, its instances); null
    // when the machine has no service.
    servicedouble::ServiceDoubleRig* Service() const { return service_.get(); }

    // The stand-ins; null when not started.
    const std::shared_ptr<Process>& Marker() const { return marker_; }
    const std::shared_ptr<Process>& ClientProcess() const { return clientProcess_; }

    // The methods of the journal's calls, in order, without the START and
    // EXIT lines; empty without a service.
    std::vector<std::string> CalledMethods() const;

    // Runs the driver from the disk folder with these timings and waits for
    // it at most `limit` (then kills it).
    DriverRun RunDriver(const SeedTimings& timings, std::chrono::milliseconds limit) const;
    // The lines of the log files in the program-data folder (LogLines).
    std::vector<std::string> ReadDriverLog() const;

private:
    void RemoveRoot() const;

    std::string root_;
    bool keepRoot_ = false;
    std::string clientDir_;
    std::string diskDir_;
    std::string programDataDir_;
    int port_ = 0;
    std::unique_ptr<servicedouble::ServiceDoubleRig> service_;
    std::shared_ptr<Process> marker_;
    std::shared_ptr<Process> clientProcess_;
};

// Replaces the file with these bytes (atomically); std::runtime_error with
// the reason when it cannot.
void WriteFileOrThrow(const std::string& path, const std::string& bytes);

// The lines of the log files below `folder` (none when it does not exist),
// in the order of the files' paths, without their line ends.
std::vector<std::string> LogLines(const std::string& folder);

// One line of a log file: its level letter and its text.
struct LogLine {
    std::string level;
    std::string text;
};
// The lines of the log in the logger's format ("[date time] [L] [thread]
// text"); other lines are left out.
std::vector<LogLine> ParseLogLines(const std::vector<std::string>& lines);

// Timings for tests: every wait a few tens of milliseconds, the bounds a few
// seconds, the client's budget 10 s with a retry pause of 20 ms.
SeedTimings ScaledTimings();

// Places a copy of the sleeper at `path` (a hard link where possible) and
// starts it with its folder as the working folder.
std::shared_ptr<Process> StartSleeper(const std::string& path);

// The bytes of a branding file holding these parameters.
std::string MakeBrandingFile(const std::map<int, std::string>& parameters);
// The parameters of a branding file's bytes.
std::map<int, std::string> ReadBrandingFile(const std::string& bytes);

// A config.ini of a client with these credentials, in [General], with a
// second section that the seed load must leave alone.
std::string MakeClientConfig(const std::string& user, const std::string& password);

}  // namespace seedrig
