#pragma once
// A machine for the logic tests of the seed-load procedure and the
// launcher, in the test's own process: real files in a temporary folder (the
// client folder with config.ini and its branding file, a disk folder with
// its "Backup.Branding.config"), the backup-service double served on a
// thread of the test process on a loopback port (InProcessService), and a
// test environment (TestSeedEnvironment) that hands the program a made-up
// table of processes instead of the machine's: the program itself in the
// disk folder and stand-ins of the client's processes and of the service,
// none of them real. Killing the service's entry ends the running instance
// and starts the next under a new id, as the double's supervisor does.
// Nothing here kills a real process, so tests that use it need neither a
// lock nor a PID namespace.
//
// Run() performs the procedure on the calling thread through a port that
// records what the GUI would see, in the lines the seed driver prints, and
// with a RecordingLogger in place of the process-wide logger.
//
// One thread uses a machine; everything is stopped and removed when it goes.

#include "OpenBackupApi/IBackupClient.h"
#include "seedload/SeedTimings.h"
#include "seedload/SeedWorkerPort.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/TestFiles.h"
#include "testsupport/double/Journal.h"
#include "testsupport/seedrig/SeedMachine.h"
#include "testsupport/seedrig/TestSeedEnvironment.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace servicedouble {
class DoubleServer;
}  // namespace servicedouble

namespace seedrig {

// The double on a thread of the test process: one instance at a time, each
// read afresh from the scenario file, journalled to one file.
class InProcessService {
public:
    // Writes the scenario to "<folder>/scenario.txt" and starts instance 1
    // on a free port. Raises std::runtime_error for a scenario that does
    // not parse.
    InProcessService(const std::string& folder, const std::string& scenarioText, const std::string& clientDir);
    InProcessService(const InProcessService&) = delete;
    InProcessService& operator=(const InProcessService&) = delete;
    ~InProcessService();

    // Ends the running instance (as a kill would: with no reply to a call
    // in flight) and starts the next on the same port. When the scenario
    // file cannot be read, none starts: nothing listens any more.
    void Restart();
    // Replaces the scenario file without checking it; the next instance
    // reads it.
    void WriteScenarioFileForTesting(const std::string& text);

    unsigned short Port() const { return port_; }
    // "TCP:127.0.0.1:<port>".
    std::string Endpoint() const;
    const servicedouble::JournalFile& Journal() const { return journalFile_; }
    std::vector<servicedouble::JournalLine> ReadJournal() const { return journalFile_.ReadJournal(); }
    std::vector<servicedouble::JournalLine> Calls(const std::string& name) const { return journalFile_.Calls(name); }
    int LatestInstance() const { return journalFile_.LatestInstance(); }
    bool StartRecordOf(int instance, ServiceDouble::StartRecord* record) const {
        return journalFile_.StartRecordOf(instance, record);
    }
    // The methods of the journal's calls, in order.
    std::vector<std::string> CalledMethods() const;
    // Polls the journal until a line matches; false after `timeoutMs`.
    bool WaitForLine(const std::function<bool(const servicedouble::JournalLine&)>& match, int timeoutMs) const;

private:
    void StartInstance(int number);

    std::string scenarioPath_;
    std::string clientDir_;
    servicedouble::JournalFile journalFile_;
    std::unique_ptr<servicedouble::Journal> journal_;
    std::unique_ptr<servicedouble::DoubleServer> server_;
    unsigned short port_ = 0;
    int instance_ = 0;
};

// What a run of the procedure showed.
struct ScriptedRun {
    bool succeeded = false;
    // The seed driver's lines: "started", "progress <changed> <processed>
    // <status>" per pass, "finished <0|1>", "session <id> <type> <state>"
    // per session of the final list.
    std::vector<std::string> output;
    // Every log record of the run, in order.
    std::vector<std::pair<int, std::string>> log;
    // The texts logged at one level.
    std::vector<std::string> At(int level) const;
};

// A SeedWorkerPort that records what the GUI would see. WaitFor sleeps
// (tests keep their waits to milliseconds) unless Abort was called.
class RecordingPort : public SeedWorkerPort {
public:
    void NotifyStarted() override;
    void NotifyFinished(bool succeeded) override;
    void PublishProgress(const BackupApi::BackupProgress& progress) override;
    void PublishPass(const BackupApi::BackupProgress& progress, std::int64_t changedSize,
                     std::int64_t processedSize) override;
    void SetClient(std::shared_ptr<BackupApi::IBackupClient> client) override;
    void SetSessions(SeedSessionMap sessions) override;
    bool WaitFor(std::chrono::milliseconds duration) override;

    const std::vector<std::string>& Output() const { return output_; }
    const std::shared_ptr<BackupApi::IBackupClient>& Client() const { return client_; }

private:
    std::vector<std::string> output_;
    SeedSessionMap sessions_;
    std::shared_ptr<BackupApi::IBackupClient> client_;
};

class ScriptedMachine {
public:
    // Lays out the folders and files of `setup`, starts the service when
    // the setup has a scenario, and lists the stand-ins it asks for. The
    // calling program is `programName` in the disk folder.
    explicit ScriptedMachine(const MachineSetup& setup, const std::string& programName = "Tamberlo.exe");
    ScriptedMachine(const ScriptedMachine&) = delete;
    ScriptedMachine& operator=(const ScriptedMachine&) = delete;
    ~ScriptedMachine();

    const std::string& Root() const { return root_; }
    const std::string& ClientDir() const { return clientDir_; }
    const std::string& DiskDir() const { return diskDir_; }
    std::string ClientConfigPath() const;
    std::string ClientBrandingPath() const;
    std::string DiskBrandingPath() const;
    // Null without a scenario.
    InProcessService* Service() const { return service_.get(); }
    TestSeedEnvironment& Environment() { return *environment_; }

    // Whether the stand-ins still run (false when never started).
    bool MarkerRunning() const;
    bool ClientProcessRunning() const;

    // The methods of the journal's calls, in order; empty without a service.
    std::vector<std::string> CalledMethods() const;

    // Runs in every write of the client's config.ini by the procedure,
    // between its read and the replacement
    // (SeedProcedure::SetBeforeConfigReplacedForTesting).
    void SetBeforeConfigReplaced(std::function<void()> hook) { beforeConfigReplaced_ = std::move(hook); }

    // Runs the procedure once on this thread with these timings.
    ScriptedRun Run(const SeedTimings& timings);

private:
    testsupport::TempFolder folder_{"seedscripted"};
    std::string root_;
    std::string clientDir_;
    std::string diskDir_;
    std::unique_ptr<InProcessService> service_;
    std::unique_ptr<TestSeedEnvironment> environment_;
    int markerId_ = 0;
    int clientProcessId_ = 0;
    std::function<void()> beforeConfigReplaced_;
};

}  // namespace seedrig
