#include "testsupport/seedrig/SeedMachine.h"

#include "foundation/BrandingConfig.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/FileText.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace seedrig {

namespace {

namespace fs = std::filesystem;

// The file's bytes; empty when it cannot be read.
std::string ReadWhole(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// A new folder below the temporary folder; its name holds no marker text.
std::string MakeRoot() {
    // mkdtemp replaces the six trailing X characters in place, so it needs a writable buffer,
    // hence &pattern[0] on a non-const string; the returned string is the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "seedmachine-XXXXXX").string();
    if (::mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

// The executable under a new name: a hard link when the file system allows
// it (the build is large under the sanitizers), else a copy.
void PlaceExecutable(const std::string& source, const std::string& target) {
    // A failed hard link is reported through `error` instead of a throw; only then does the copy
    // run, which does throw on failure, and its permissions are replaced with owner read, write
    // and execute so the copy can be started.
    std::error_code error;
    fs::create_hard_link(source, target, error);
    if (!error) return;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
}

std::shared_ptr<Process> Start(const std::vector<std::string>& arguments, const std::string& directory,
                               const std::map<uint32_t, std::string>& redirects = {}) {
    ProcessStartInfo info(arguments);
    info.SetWorkingDirectory(directory);
    // The redirect mask is the OR of every key in `redirects`; with stdout and stderr both given,
    // both flags are set. With none, no mask or files are set.
    if (!redirects.empty()) {
        uint32_t mask = 0;
        for (const auto& redirect : redirects) mask |= redirect.first;
        info.SetRedirectMask(mask);
        info.RedirectFiles() = redirects;
    }
    ProcessLauncher launcher;
    return launcher.StartProcess(info);
}

// Kill, then wait at most 5000 ms; resetting the caller's pointer makes a second Stop on it do
// nothing, which the constructor's catch and the destructor rely on.
void Stop(std::shared_ptr<Process>& process) {
    if (!process) return;
    process->Kill();
    process->Wait(5000);
    process.reset();
}

}  // namespace

void WriteFileOrThrow(const std::string& path, const std::string& bytes) {
    std::string error;
    if (!WriteFileAtomically(path, bytes, AtomicWriteOptions(), &error)) {
        throw std::runtime_error("cannot write " + path + ": " + error);
    }
}

// Example "[d t] [D] [7] hello": `level` is the "]" after "t", so level + 3 is "D"; `levelEnd` is
// the "]" after "D", giving the level "D"; `threadEnd` is the "]" after "7", and the text is
// "hello". Lines missing any of the three markers are skipped.
std::vector<LogLine> ParseLogLines(const std::vector<std::string>& lines) {
    std::vector<LogLine> parsed;
    for (const std::string& line : lines) {
        // "[date time] [L] [thread] text"
        const std::string::size_type level = line.find("] [");
        if (line.empty() || line[0] != '[' || level == std::string::npos) continue;
        const std::string::size_type levelEnd = line.find("] [", level + 3);
        if (levelEnd == std::string::npos) continue;
        const std::string::size_type threadEnd = line.find("] ", levelEnd + 3);
        if (threadEnd == std::string::npos) continue;
        parsed.push_back(LogLine{line.substr(level + 3, levelEnd - level - 3), line.substr(threadEnd + 2)});
    }
    return parsed;
}

SeedTimings ScaledTimings() {
    SeedTimings timings;
    timings.shutdownWait = std::chrono::milliseconds(50);
    timings.restartWait = std::chrono::milliseconds(200);
    timings.pollInterval = std::chrono::milliseconds(20);
    timings.idleConfirmation = std::chrono::milliseconds(100);
    timings.clientTimeoutSeconds = 10;
    timings.clientRetryPause = std::chrono::milliseconds(20);
    timings.serviceRunningBound = std::chrono::seconds(3);
    timings.cancelBound = std::chrono::seconds(3);
    timings.backupStartBound = std::chrono::seconds(3);
    return timings;
}

// The sleeper's path comes from SEEDRIG_SLEEPER; the started process runs in the folder that holds
// `path`.
std::shared_ptr<Process> StartSleeper(const std::string& path) {
    PlaceExecutable(SEEDRIG_SLEEPER, path);
    return Start({path}, fs::path(path).parent_path().string());
}

// One "name=value\n" line per parameter in ascending id order, and the whole plain text is
// scrambled at once.
std::string MakeBrandingFile(const std::map<int, std::string>& parameters) {
    std::string plain;
    for (const auto& parameter : parameters) {
        plain += BrandingParameterName(parameter.first) + "=" + parameter.second + "\n";
    }
    return ScrambleBranding(plain);
}

// Only ids 1 to 33 are recognised; lines without '=' or with an unknown name are skipped. The
// value is everything after the first '=', so it may contain '='. When a name repeats, the later
// line wins.
std::map<int, std::string> ReadBrandingFile(const std::string& bytes) {
    std::map<int, std::string> names;
    for (int id = 1; id <= 33; ++id) names[id] = BrandingParameterName(id);
    std::map<int, std::string> parameters;
    std::istringstream lines(UnscrambleBranding(bytes));
    std::string line;
    while (std::getline(lines, line)) {
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos) continue;
        for (const auto& name : names) {
            if (name.second == line.substr(0, equals)) parameters[name.first] = line.substr(equals + 1);
        }
    }
    return parameters;
}

// Lines end in "\r\n", and the [Logging] section carries a comment line so a test can compare it
// byte for byte after the seed load.
std::string MakeClientConfig(const std::string& user, const std::string& password) {
    return "[General]\r\n"
           "User=" + user + "\r\n"
           "Password=" + password + "\r\n"
           "SeedingMode=0\r\n"
           "\r\n"
           "[Logging]\r\n"
           "; kept as it is\r\n"
           "LogLevel=Debug\r\n";
}

SeedMachine::SeedMachine(const MachineSetup& setup) {
    // Decided before anything is created, so that RemoveRoot in the catch below deletes only a
    // folder this machine made.
    keepRoot_ = !setup.root.empty();
    root_ = keepRoot_ ? setup.root : MakeRoot();
    clientDir_ = root_ + "/client";
    diskDir_ = root_ + "/" + setup.diskFolderName;
    programDataDir_ = root_ + "/programdata";
    fs::create_directories(clientDir_);
    fs::create_directories(diskDir_);
    fs::create_directories(programDataDir_);
    try {
        if (setup.writeConfig) WriteFileOrThrow(ClientConfigPath(), setup.configIni);
        if (setup.writeClientBranding) WriteFileOrThrow(ClientBrandingPath(), MakeBrandingFile(setup.clientBranding));

        // Without a scenario a free port is still picked, so the disk branding always names some
        // port.
        if (!setup.scenario.empty()) {
            servicedouble::RigOptions options;
            options.folder = root_;
            options.scenarioText = setup.scenario;
            options.clientDir = clientDir_;
            options.port = setup.servicePort;
            service_ = std::make_unique<servicedouble::ServiceDoubleRig>(options);
            port_ = service_->Port();
        } else {
            port_ = servicedouble::PickFreePort();
        }
        // A copy, so the setup stays unchanged; the service-port entry overrides any value for it
        // in setup.diskBranding.
        std::map<int, std::string> diskBranding = setup.diskBranding;
        diskBranding[kBrandingServicePort] = std::to_string(port_);
        WriteFileOrThrow(DiskBrandingPath(), MakeBrandingFile(diskBranding));
        if (setup.placeDriver) PlaceExecutable(SEEDRIG_DRIVER, diskDir_ + "/seed_driver");

        if (setup.startMarker) marker_ = StartSleeper(clientDir_ + "/Miravane.exe");
        if (setup.startClientProcess) clientProcess_ = StartSleeper(clientDir_ + "/Kestrune.exe");
        if (service_) service_->Start();
    } catch (...) {
        service_.reset();
        Stop(clientProcess_);
        Stop(marker_);
        RemoveRoot();
        throw;
    }
}

SeedMachine::~SeedMachine() {
    service_.reset();
    Stop(clientProcess_);
    Stop(marker_);
    RemoveRoot();
}

// A root given in the setup is left with all it holds.
void SeedMachine::RemoveRoot() const {
    if (keepRoot_) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string SeedMachine::ClientConfigPath() const { return clientDir_ + "/config.ini"; }
// The client's name has a lowercase "b" in "branding", unlike the disk folder's
// "Backup.Branding.config"; on a case-sensitive file system these are different names.
std::string SeedMachine::ClientBrandingPath() const { return clientDir_ + "/Backup.branding.config"; }
std::string SeedMachine::DiskBrandingPath() const { return diskDir_ + "/Backup.Branding.config"; }

// IsCall drops the journal's non-call lines, such as START and EXIT.
std::vector<std::string> SeedMachine::CalledMethods() const {
    std::vector<std::string> methods;
    if (!service_) return methods;
    for (const servicedouble::JournalLine& line : service_->ReadJournal()) {
        if (line.IsCall()) methods.push_back(line.name);
    }
    return methods;
}

// The arguments follow the order the driver's main parses: nine counts, all in milliseconds except
// the client timeout in seconds, then the program-data folder.
DriverRun SeedMachine::RunDriver(const SeedTimings& timings, std::chrono::milliseconds limit) const {
    const std::string out = root_ + "/driver.out";
    const std::string err = root_ + "/driver.err";
    std::vector<std::string> arguments = {
        diskDir_ + "/seed_driver",
        std::to_string(timings.shutdownWait.count()),
        std::to_string(timings.restartWait.count()),
        std::to_string(timings.pollInterval.count()),
        std::to_string(timings.idleConfirmation.count()),
        std::to_string(timings.clientTimeoutSeconds),
        std::to_string(timings.serviceRunningBound.count()),
        std::to_string(timings.cancelBound.count()),
        std::to_string(timings.backupStartBound.count()),
        std::to_string(timings.clientRetryPause.count()),
        programDataDir_,
    };
    std::shared_ptr<Process> driver = Start(arguments, diskDir_, {{RedirectStdout, out}, {RedirectStderr, err}});
    DriverRun run;
    // When the limit passes, the driver is killed and exitCode stays -1; the output files are read
    // in both cases, so a killed run still shows what it printed.
    run.exited = driver->Wait(static_cast<uint32_t>(limit.count()));
    if (!run.exited) {
        driver->Kill();
        driver->Wait(5000);
    } else {
        run.exitCode = driver->GetExitCode();
    }
    run.output = ReadWhole(out);
    run.errors = ReadWhole(err);
    return run;
}

std::vector<std::string> SeedMachine::ReadDriverLog() const { return LogLines(programDataDir_); }

std::vector<std::string> LogLines(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // An iteration error ends the walk quietly with the files found so far; a missing folder gives
    // no lines.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".log") files.push_back(it->path().string());
    }
    // Sorting by full path gives the same file order on every run.
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        std::istringstream in(ReadWhole(file));
        std::string line;
        while (std::getline(in, line)) {
            // A trailing '\r' is removed so CRLF logs read like LF ones; empty lines are kept.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace seedrig
