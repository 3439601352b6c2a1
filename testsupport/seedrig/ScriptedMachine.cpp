/*
 * Builds a scripted machine for seed-load tests: a folder with client and disk subfolders, config
 * and branding files, an optional in-process service double and a fake process table, then runs
 * SeedProcedure against them and collects what it reported. InProcessService hosts DoubleServer in
 * this process, rereading the scenario file and numbering instances on each start. The fake
 * table's kill hook calls Restart whenever a killed path contains "Dravello". RecordingPort turns
 * the procedure's notifications into text lines, and Run pairs them with the log records captured
 * while the procedure ran.
 */
#include "testsupport/seedrig/ScriptedMachine.h"

#include "OpenBackupApi/model/Session.h"
#include "foundation/BrandingConfig.h"
#include "seedload/SeedProcedure.h"
#include "testsupport/double/DoubleServer.h"
#include "testsupport/double/ScenarioFile.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace seedrig {

namespace fs = std::filesystem;

// --- InProcessService ------------------------------------------------------

InProcessService::InProcessService(const std::string& folder, const std::string& scenarioText,
                                   const std::string& clientDir)
    : scenarioPath_(folder + "/scenario.txt"), clientDir_(clientDir), journalFile_(folder + "/journal.txt") {
    // Parses the text up front, so a bad scenario fails construction with its parse error before
    // the journal or any server exists.
    ServiceDouble::Scenario scenario;
    std::string error;
    if (!servicedouble::ParseScenario(scenarioText, &scenario, &error)) {
        throw std::runtime_error("scenario does not parse: " + error);
    }
    // The text is written to disk because StartInstance loads the scenario from this file, not
    // from the text, and each restart rereads it.
    WriteScenarioFileForTesting(scenarioText);
    journal_ = std::make_unique<servicedouble::Journal>(journalFile_.Path());
    // StartInstance returns without a server when the file fails to load, hence the check that
    // follows.
    StartInstance(1);
    if (!server_) throw std::runtime_error("the service double did not start");
}

// Destroys the server before the journal it was given, whatever order the members are declared in.
InProcessService::~InProcessService() { server_.reset(); }

// instance_ is set even when loading fails, so a later Restart still counts up; a failed load
// returns early and leaves server_ empty and port_ unchanged. The current port_ is passed in, so a
// restarted instance asks for the port already written into the disk branding file, and the port
// actually bound is then stored back.
void InProcessService::StartInstance(int number) {
    instance_ = number;
    ServiceDouble::Scenario scenario;
    std::string error;
    if (!servicedouble::LoadScenario(scenarioPath_, &scenario, &error)) return;
    server_ = std::make_unique<servicedouble::DoubleServer>(std::move(scenario), number, *journal_,
                                                            std::to_string(port_), clientDir_);
    port_ = server_->Port();
}

// Marks the running server stopped as "killed", drops it, and starts the next instance number,
// e.g. 1 becomes 2.
void InProcessService::Restart() {
    if (server_) server_->Stop("killed");
    server_.reset();
    StartInstance(instance_ + 1);
}

void InProcessService::WriteScenarioFileForTesting(const std::string& text) { WriteFileOrThrow(scenarioPath_, text); }

std::string InProcessService::Endpoint() const { return "TCP:127.0.0.1:" + std::to_string(port_); }

// Keeps only journal lines that are calls, in journal order.
std::vector<std::string> InProcessService::CalledMethods() const {
    std::vector<std::string> methods;
    for (const servicedouble::JournalLine& line : ReadJournal()) {
        if (line.IsCall()) methods.push_back(line.name);
    }
    return methods;
}

// Rereads the whole journal every 10 ms until a line matches; the journal is checked at least once
// even when timeoutMs is 0.
bool InProcessService::WaitForLine(const std::function<bool(const servicedouble::JournalLine&)>& match,
                                   int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const servicedouble::JournalLine& line : ReadJournal()) {
            if (match(line)) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// --- RecordingPort ---------------------------------------------------------

void RecordingPort::NotifyStarted() { output_.push_back("started"); }

// Writes "finished 1" or "finished 0", then one line per session in map key order, such as
// "session 2 <type> <state>".
void RecordingPort::NotifyFinished(bool succeeded) {
    output_.push_back(std::string("finished ") + (succeeded ? "1" : "0"));
    for (const auto& entry : sessions_) {
        output_.push_back("session " + std::to_string(entry.first) + " " + entry.second->GetType() + " " +
                          entry.second->GetState());
    }
}

// Per-poll progress is dropped; only PublishPass adds progress lines.
void RecordingPort::PublishProgress(const BackupApi::BackupProgress&) {}

void RecordingPort::PublishPass(const BackupApi::BackupProgress& progress, std::int64_t changedSize,
                                std::int64_t processedSize) {
    output_.push_back("progress " + std::to_string(changedSize) + " " + std::to_string(processedSize) + " " +
                      progress.programStatus);
}

void RecordingPort::SetClient(std::shared_ptr<BackupApi::IBackupClient> client) {
    client_ = std::move(client);
}

void RecordingPort::SetSessions(SeedSessionMap sessions) { sessions_ = std::move(sessions); }

// Sleeps for the full duration and always reports true, so the procedure never sees its wait cut
// short.
bool RecordingPort::WaitFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
    return true;
}

// Returns the texts of the log records at exactly this level, in the order they were logged.
std::vector<std::string> ScriptedRun::At(int level) const {
    std::vector<std::string> texts;
    for (const auto& record : log) {
        if (record.first == level) texts.push_back(record.second);
    }
    return texts;
}

// --- ScriptedMachine -------------------------------------------------------

ScriptedMachine::ScriptedMachine(const MachineSetup& setup, const std::string& programName) {
    root_ = folder_.String();
    clientDir_ = root_ + "/client";
    diskDir_ = root_ + "/" + setup.diskFolderName;
    fs::create_directories(clientDir_);
    fs::create_directories(diskDir_);
    if (setup.writeConfig) WriteFileOrThrow(ClientConfigPath(), setup.configIni);
    if (setup.writeClientBranding) WriteFileOrThrow(ClientBrandingPath(), MakeBrandingFile(setup.clientBranding));

    // A copy, so the port entry can be set without changing the caller's setup.
    std::map<int, std::string> diskBranding = setup.diskBranding;
    if (!setup.scenario.empty()) {
        service_ = std::make_unique<InProcessService>(root_, setup.scenario, clientDir_);
        // With a scenario, the branding names the port the double is actually listening on.
        diskBranding[kBrandingServicePort] = std::to_string(service_->Port());
    } else {
        // Without a scenario, a port is picked that no double listens on.
        diskBranding[kBrandingServicePort] = std::to_string(servicedouble::PickFreePort());
    }
    WriteFileOrThrow(DiskBrandingPath(), MakeBrandingFile(diskBranding));

    // The program runs from the disk folder.
    environment_ = std::make_unique<TestSeedEnvironment>(diskDir_ + "/" + programName, DiskBrandingPath());
    testsupport::FakeProcessTable& table = environment_->Table();
    // The table is captured by reference; it belongs to environment_, which the destructor drops
    // before service_, so the hook never runs against a destroyed service.
    table.SetKillHook([this, &table](const std::string& path) {
        if (service_ && path.find("Dravello") != std::string::npos) {
            service_->Restart();
            // The supervisor's next instance runs under a new id.
            table.Add(path);
        }
    });
    // An id of 0 means the process was never added; MarkerRunning and ClientProcessRunning check
    // for it.
    if (setup.startMarker) markerId_ = table.Add(clientDir_ + "/Miravane.exe");
    if (setup.startClientProcess) clientProcessId_ = table.Add(clientDir_ + "/Kestrune.exe");
    if (service_) table.Add(root_ + "/service/Dravello");
}

// Order matters: the environment and its kill hook, which reaches service_, go first.
ScriptedMachine::~ScriptedMachine() {
    environment_.reset();
    service_.reset();
}

std::string ScriptedMachine::ClientConfigPath() const { return clientDir_ + "/config.ini"; }
std::string ScriptedMachine::ClientBrandingPath() const { return clientDir_ + "/Backup.branding.config"; }
std::string ScriptedMachine::DiskBrandingPath() const { return diskDir_ + "/Backup.Branding.config"; }

bool ScriptedMachine::MarkerRunning() const { return markerId_ != 0 && environment_->Table().IsRunning(markerId_); }
bool ScriptedMachine::ClientProcessRunning() const {
    return clientProcessId_ != 0 && environment_->Table().IsRunning(clientProcessId_);
}

std::vector<std::string> ScriptedMachine::CalledMethods() const {
    return service_ ? service_->CalledMethods() : std::vector<std::string>();
}

// The logger covers the whole run; port and procedure are destroyed in the inner block before the
// records are read, so anything logged during their teardown is included. beforeConfigReplaced_ is
// handed to the procedure as its test hook.
ScriptedRun ScriptedMachine::Run(const SeedTimings& timings) {
    ScriptedRun run;
    testsupport::ScopedRecordingLogger logger;
    {
        RecordingPort port;
        SeedProcedure procedure(port, *environment_, timings);
        procedure.SetBeforeConfigReplacedForTesting(beforeConfigReplaced_);
        run.succeeded = procedure.Run();
        run.output = port.Output();
    }
    run.log = logger.Records();
    return run;
}

}  // namespace seedrig
