#pragma once
// Starting processes, opening running ones by id, listing them, and the
// Process object that reports on one process, waits for it and stops it.
//
// On Linux a Process holds a pidfd, so that it keeps naming the same process
// even after that process ended and its id was given to another one: Kill
// can never hit a stranger. A process is started with posix_spawn from an
// argument vector (no shell, no quoting), with every descriptor other than
// its three standard streams closed. Exit codes are known for the processes
// started here; a process that died of a signal reports 128 + the signal,
// except that one ended by this object's Kill reports 0. A child whose
// Process is destroyed while it still runs is left running and is reaped by
// a later call of the launcher (or another Process's destructor) after it
// ended, so that it does not stay a zombie until this process ends.

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// Process id to parent process id, in ascending process id.
using ProcessMap = std::map<int32_t, int32_t>;

// The still-active exit code: a process that reports it counts as running.
constexpr int32_t kProcessStillActive = 259;
// Process::Wait without a limit.
constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

// Bits of the redirect mask.
enum : uint32_t {
    RedirectStdin = 1,
    RedirectStdout = 2,
    RedirectStderr = 4,
};

class ProcessStartInfo {
public:
    ProcessStartInfo();
    explicit ProcessStartInfo(const std::vector<std::string>& arguments);

    // The executable first, then its arguments.
    std::vector<std::string>& Arguments() { return arguments_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }

    void SetWorkingDirectory(const std::string& directory) { workingDirectory_ = directory; }
    const std::string& GetWorkingDirectory() const { return workingDirectory_; }
    // Account ":" password of another user to run as; empty: the caller.
    void SetUser(const std::string& user) { user_ = user; }
    const std::string& GetUser() const { return user_; }
    // Stream bit to the file that a redirected stream is connected to instead
    // of a pipe.
    std::map<uint32_t, std::string>& RedirectFiles() { return redirectFiles_; }
    const std::map<uint32_t, std::string>& RedirectFiles() const { return redirectFiles_; }
    void SetRedirectMask(uint32_t mask) { redirectMask_ = mask; }
    uint32_t GetRedirectMask() const { return redirectMask_; }
    // Without effect on Linux, where there are no consoles to create.
    void SetNewConsole(bool newConsole) { newConsole_ = newConsole; }
    bool GetNewConsole() const { return newConsole_; }

private:
    std::vector<std::string> arguments_;
    std::string workingDirectory_;
    std::string user_;
    std::map<uint32_t, std::string> redirectFiles_;
    uint32_t redirectMask_ = 0;
    bool newConsole_ = false;
};

// The parent's end of a redirected standard stream: raw bytes, no text-mode
// conversion. Closing the child's standard input tells it that no more input
// comes.
class ProcessOutputStream : public std::ostream {
public:
    explicit ProcessOutputStream(int fd);
    ~ProcessOutputStream() override;
    void Close();

private:
    std::unique_ptr<std::streambuf> buffer_;
};

class ProcessInputStream : public std::istream {
public:
    explicit ProcessInputStream(int fd);
    ~ProcessInputStream() override;
    void Close();

private:
    std::unique_ptr<std::streambuf> buffer_;
};

class Process {
public:
    virtual ~Process();
    // The streams of redirected standard streams, null when not redirected;
    // valid while the Process lives.
    virtual ProcessOutputStream* GetStdin() = 0;
    virtual ProcessInputStream* GetStdout() = 0;
    virtual ProcessInputStream* GetStderr() = 0;
    // Full path of the executable. Exception 101 when it cannot be read.
    virtual std::string GetImagePath() = 0;
    virtual bool IsRunning() = 0;
    // 259 while running; -1 (and a warning) when the code cannot be read.
    virtual int32_t GetExitCode() = 0;
    virtual int32_t GetId() = 0;
    // True when the process no longer runs; false only when the time ran out.
    virtual bool Wait(uint32_t milliseconds) = 0;
    virtual bool Wait() = 0;
    virtual bool SendSignal(int32_t signalCode) = 0;
    // Asks the process through its signal thread to terminate itself.
    virtual bool Terminate() = 0;
    // Ends the process at once.
    virtual bool Kill() = 0;
    // Resident memory in bytes. Exception 101 when it cannot be read.
    virtual uint64_t GetMemoryInfo() = 0;
};

class ProcessLauncher {
public:
    ProcessLauncher();
    ProcessLauncher(const ProcessLauncher&) = delete;
    ProcessLauncher& operator=(const ProcessLauncher&) = delete;
    virtual ~ProcessLauncher();

    // Exception 101 on any failure.
    virtual std::shared_ptr<Process> StartProcess(const ProcessStartInfo& info);
    // -1 is the calling process. Exception 101 "Unable to attach to process: ..."
    virtual std::shared_ptr<Process> AttachToProcess(int32_t processId);
    // Replaces the map's contents with the running processes. Never raises.
    virtual void EnumerateProcesses(ProcessMap& processes);

protected:
    // The implementation behind the facade.
    explicit ProcessLauncher(bool isImplementation);

private:
    ProcessLauncher* impl_ = nullptr;
};

// Reads the process table below `procRoot` (normally "/proc"): every numeric
// entry with its parent id. Entries that cannot be read, or that vanish
// while being read, are skipped.
void ReadProcessTable(const std::string& procRoot, ProcessMap& processes);

// Held by main: the process-wide exit flag reads false while main runs.
class ExitFlagGuard {
public:
    ExitFlagGuard();
    ExitFlagGuard(const ExitFlagGuard&) = delete;
    ExitFlagGuard& operator=(const ExitFlagGuard&) = delete;
    ~ExitFlagGuard();
};
bool GetExitFlag();
