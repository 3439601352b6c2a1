#include "foundation/Process.h"

#include "foundation/Credentials.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/SignalSupport.h"
#include "foundation/Win32Exception.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    ThrowException(MessageStream::Create() << what << ": " << GetErrorDescription(error));
}

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// True when the process behind `pidfd` has ended (its pidfd is readable).
bool HasEnded(int pidfd) {
    pollfd entry{pidfd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// write() that reports a closed reader as EPIPE without raising SIGPIPE,
// whatever the process does with that signal: it is blocked on this thread
// for the call, and one that the call raised is taken before it is unblocked.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Children whose Process went away while they still ran. Each is reaped by a
// later call of the launcher or of another child's destructor once it has
// ended, so that none stays a zombie until this process ends. Nothing here
// waits: a child that runs on keeps its entry.
struct PendingChildren {
    std::mutex mutex;
    std::vector<int> pidfds;
};

PendingChildren& Pending() {
    static PendingChildren* pending = new PendingChildren;  // used until exit
    return *pending;
}

// True when the child behind `pidfd` still runs; otherwise it is reaped.
bool ReapUnlessRunning(int pidfd) {
    siginfo_t info{};
    if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0) {
        return false;  // already reaped, or not ours to reap
    }
    return info.si_pid == 0;
}

void ReapPendingChildren() {
    PendingChildren& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    for (auto it = pending.pidfds.begin(); it != pending.pidfds.end();) {
        if (ReapUnlessRunning(*it)) {
            ++it;
        } else {
            close(*it);
            it = pending.pidfds.erase(it);
        }
    }
}

void AddPendingChild(int pidfd) {
    PendingChildren& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.pidfds.push_back(pidfd);
}

// Raw bytes to a descriptor, buffered until a flush.
class WriteBuffer : public std::streambuf {
public:
    explicit WriteBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~WriteBuffer() override {
        Flush();
        CloseFd(fd_);
    }
    void Close() {
        Flush();
        CloseFd(fd_);
    }

protected:
    int_type overflow(int_type c) override {
        if (!Flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush() {
        const char* data = pbase();
        size_t left = static_cast<size_t>(pptr() - pbase());
        bool ok = true;
        while (left > 0) {
            if (fd_ < 0) {
                ok = false;
                break;
            }
            const ssize_t written = WriteWithoutSigpipe(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                ok = false;  // e.g. the child closed its input
                break;
            }
            data += written;
            left -= static_cast<size_t>(written);
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return ok;
    }

    int fd_;
    char buffer_[4096];
};

// Raw bytes from a descriptor.
class ReadBuffer : public std::streambuf {
public:
    explicit ReadBuffer(int fd) : fd_(fd) { setg(buffer_, buffer_, buffer_); }
    ~ReadBuffer() override { CloseFd(fd_); }
    void Close() { CloseFd(fd_); }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (fd_ < 0) return traits_type::eof();
        ssize_t got;
        do {
            got = read(fd_, buffer_, sizeof buffer_);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    char buffer_[4096];
};

class LinuxProcess : public Process {
public:
    LinuxProcess(int pidfd, pid_t pid, bool isChild, int stdinFd, int stdoutFd, int stderrFd)
        : pidfd_(pidfd), pid_(pid), isChild_(isChild) {
        if (stdinFd >= 0) stdin_ = std::make_unique<ProcessOutputStream>(stdinFd);
        if (stdoutFd >= 0) stdout_ = std::make_unique<ProcessInputStream>(stdoutFd);
        if (stderrFd >= 0) stderr_ = std::make_unique<ProcessInputStream>(stderrFd);
    }

    ~LinuxProcess() override {
        // A child that has ended is reaped; one that runs on is neither
        // stopped nor waited for, but kept to be reaped by a later call.
        if (isChild_ && !exitCodeKnown_ && ReapUnlessRunning(pidfd_)) {
            AddPendingChild(pidfd_);
            pidfd_ = -1;
        }
        CloseFd(pidfd_);
        ReapPendingChildren();
        stderr_.reset();
        stdout_.reset();
        stdin_.reset();
    }

    ProcessOutputStream* GetStdin() override { return stdin_.get(); }
    ProcessInputStream* GetStdout() override { return stdout_.get(); }
    ProcessInputStream* GetStderr() override { return stderr_.get(); }

    std::string GetImagePath() override {
        const std::string link = "/proc/" + std::to_string(pid_) + "/exe";
        std::vector<char> buffer(261);
        for (;;) {
            const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
            if (length < 0) Fail("Unable to get path to process executable", errno);
            if (static_cast<size_t>(length) < buffer.size()) {
                // An ended process's id may already name another process.
                if (HasEnded(pidfd_)) Fail("Unable to get path to process executable", ESRCH);
                return std::string(buffer.data(), static_cast<size_t>(length));
            }
            buffer.resize(buffer.size() + 4096);
        }
    }

    bool IsRunning() override { return GetExitCode() == kProcessStillActive; }

    int32_t GetExitCode() override {
        if (exitCodeKnown_) return exitCode_;
        if (!isChild_) {
            // Only a parent learns how a process ended.
            if (!HasEnded(pidfd_)) return kProcessStillActive;
            return ExitCodeUnreadable(ECHILD);
        }
        siginfo_t info{};
        if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) != 0) {
            return ExitCodeUnreadable(errno);
        }
        if (info.si_pid == 0) return kProcessStillActive;
        if (info.si_code == CLD_EXITED) {
            exitCode_ = info.si_status;
        } else if (killed_ && info.si_status == SIGKILL) {
            exitCode_ = 0;  // Kill ends a process with exit code 0
        } else {
            exitCode_ = 128 + info.si_status;
        }
        exitCodeKnown_ = true;
        return exitCode_;
    }

    int32_t GetId() override { return pid_; }

    bool Wait(uint32_t milliseconds) override {
        if (!IsRunning()) return true;
        using Clock = std::chrono::steady_clock;
        const bool forever = milliseconds == kWaitInfinite;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            int timeout = -1;
            if (!forever) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left < 0) return false;
                timeout = left > 1000000 ? 1000000 : static_cast<int>(left);
            }
            pollfd entry{pidfd_, POLLIN, 0};
            const int ready = poll(&entry, 1, timeout);
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return true;  // nothing left to wait for
        }
    }

    bool Wait() override { return Wait(kWaitInfinite); }

    bool SendSignal(int32_t signalCode) override {
        if (signalCode == SignalKill) return KillThroughPidfd();
        // An ended process's id may already name another process.
        if (HasEnded(pidfd_)) return false;
        return SendSignalToProcess(static_cast<uint32_t>(pid_), signalCode);
    }

    bool Terminate() override { return SendSignal(SignalTerminate); }

    bool Kill() override { return SendSignal(SignalKill); }

    uint64_t GetMemoryInfo() override {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        if (!status) Fail("Unable to open process", errno != 0 ? errno : ESRCH);
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 6, "VmRSS:") != 0) continue;
            uint64_t kilobytes = 0;
            bool digits = false;
            for (size_t i = 6; i < line.size(); ++i) {
                if (line[i] >= '0' && line[i] <= '9') {
                    kilobytes = kilobytes * 10 + static_cast<uint64_t>(line[i] - '0');
                    digits = true;
                } else if (digits) {
                    break;
                }
            }
            if (!digits || HasEnded(pidfd_)) break;
            return kilobytes * 1024;
        }
        Fail("Unable to get process memory information", HasEnded(pidfd_) ? ESRCH : ENODATA);
    }

private:
    int32_t ExitCodeUnreadable(int error) {
        MakeLogRecord(LogLevelWarning) << "GetExitCodeProcess failed. Win32 reports error: " << error;
        return -1;
    }

    // The signal goes through the pidfd, so it reaches this process or none.
    bool KillThroughPidfd() {
        if (syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) != 0) return false;
        killed_ = true;
        return true;
    }

    int pidfd_;
    pid_t pid_;
    bool isChild_;
    bool killed_ = false;
    bool exitCodeKnown_ = false;
    int32_t exitCode_ = 0;
    std::unique_ptr<ProcessOutputStream> stdin_;
    std::unique_ptr<ProcessInputStream> stdout_;
    std::unique_ptr<ProcessInputStream> stderr_;
};

// Descriptors of one start, closed unless handed over.
struct StartDescriptors {
    int child[3] = {-1, -1, -1};
    int parent[3] = {-1, -1, -1};
    ~StartDescriptors() {
        for (int i = 0; i < 3; ++i) {
            CloseFd(child[i]);
            CloseFd(parent[i]);
        }
    }
};

void SetUpStream(const ProcessStartInfo& info, int index, StartDescriptors& fds) {
    const uint32_t bit = 1u << index;
    int readEnd = -1;
    int writeEnd = -1;
    const auto file = info.RedirectFiles().find(bit);
    if (file != info.RedirectFiles().end() && !file->second.empty()) {
        writeEnd = open(file->second.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (writeEnd < 0) Fail("Unable to setup pipe (file, write)", errno);
        if (lseek(writeEnd, 0, SEEK_END) < 0) {
            const int error = errno;
            close(writeEnd);
            Fail("Unable to setup pipe (file, write, seek)", error);
        }
        readEnd = open(file->second.c_str(), O_RDONLY | O_CLOEXEC);
        if (readEnd < 0) {
            const int error = errno;
            close(writeEnd);
            Fail("Unable to setup pipe (file, read)", error);
        }
    } else {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) Fail("Unable to setup pipe", errno);
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    // The child reads its input and writes its output and error.
    fds.child[index] = index == 0 ? readEnd : writeEnd;
    fds.parent[index] = index == 0 ? writeEnd : readEnd;
}

// posix_spawn's attributes and file actions, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

class LinuxProcessLauncher : public ProcessLauncher {
public:
    LinuxProcessLauncher() : ProcessLauncher(true) {}

    std::shared_ptr<Process> StartProcess(const ProcessStartInfo& info) override {
        ReapPendingChildren();
        if (info.Arguments().empty()) Fail("Unable to create process", EINVAL);

        StartDescriptors fds;
        for (int index = 0; index < 3; ++index) {
            if ((info.GetRedirectMask() & (1u << index)) != 0) SetUpStream(info, index, fds);
        }

        const Credentials credentials(info.GetUser());
        if (credentials.HasAccount() && credentials.HasPassword()) {
            // Log-on as another user does not exist here. The message names
            // the account only, never the password.
            ThrowException(MessageStream::Create() << "Unable to login as \"" << credentials.GetAccount()
                                                   << "\": " << GetErrorDescription(ENOSYS));
        }

        SpawnSetup setup;
        for (int index = 0; index < 3; ++index) {
            if (fds.child[index] >= 0) posix_spawn_file_actions_adddup2(&setup.actions, fds.child[index], index);
        }
        // Nothing but the standard streams reaches the child.
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

        std::string executable = info.Arguments()[0];
        if (!info.GetWorkingDirectory().empty()) {
            posix_spawn_file_actions_addchdir_np(&setup.actions, info.GetWorkingDirectory().c_str());
            // A relative path to the executable means the caller's folder,
            // not the child's working folder.
            if (executable.find('/') != std::string::npos && executable[0] != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd) != nullptr) executable = std::string(cwd) + "/" + executable;
            }
        }

        // The child starts with SIGPIPE at its default, whatever this process
        // ignores, and with no signal blocked.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
        posix_spawnattr_setsigmask(&setup.attributes, &mask);
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (size_t i = 1; i < info.Arguments().size(); ++i) {
            argv.push_back(const_cast<char*>(info.Arguments()[i].c_str()));
        }
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int error = posix_spawnp(&pid, executable.c_str(), &setup.actions, &setup.attributes,
                                       argv.data(), environ);
        if (error != 0) Fail("Unable to create process", error);

        // The child cannot be reaped before we hold it: it is ours to wait for.
        const int pidfd = PidfdOpen(pid);
        if (pidfd < 0) Fail("Unable to create process", errno);

        auto process = std::make_shared<LinuxProcess>(pidfd, pid, true, fds.parent[0], fds.parent[1],
                                                      fds.parent[2]);
        for (int index = 0; index < 3; ++index) fds.parent[index] = -1;  // owned by the process now
        return process;
    }

    std::shared_ptr<Process> AttachToProcess(int32_t processId) override {
        ReapPendingChildren();
        const pid_t pid = processId == -1 ? getpid() : static_cast<pid_t>(processId);
        const int pidfd = pid > 0 ? PidfdOpen(pid) : -1;
        if (pidfd < 0) Fail("Unable to attach to process", pid > 0 ? errno : EINVAL);
        return std::make_shared<LinuxProcess>(pidfd, pid, false, -1, -1, -1);
    }

    void EnumerateProcesses(ProcessMap& processes) override {
        ReapPendingChildren();
        ReadProcessTable("/proc", processes);
    }
};

// Reads a whole small file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& content) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<size_t>(got));
        if (content.size() > 65536) break;
    }
    close(fd);
    return true;
}

// A decimal number that fits an int32, the whole text.
bool ParseId(const char* text, int32_t& value) {
    if (*text == '\0') return false;
    int64_t number = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + (*c - '0');
        if (number > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

std::atomic<bool> g_exitFlag{true};

}  // namespace

ProcessStartInfo::ProcessStartInfo() = default;

ProcessStartInfo::ProcessStartInfo(const std::vector<std::string>& arguments) : arguments_(arguments) {}

ProcessOutputStream::ProcessOutputStream(int fd) : std::ostream(nullptr), buffer_(new WriteBuffer(fd)) {
    rdbuf(buffer_.get());
}
ProcessOutputStream::~ProcessOutputStream() = default;
void ProcessOutputStream::Close() { static_cast<WriteBuffer*>(buffer_.get())->Close(); }

ProcessInputStream::ProcessInputStream(int fd) : std::istream(nullptr), buffer_(new ReadBuffer(fd)) {
    rdbuf(buffer_.get());
}
ProcessInputStream::~ProcessInputStream() = default;
void ProcessInputStream::Close() { static_cast<ReadBuffer*>(buffer_.get())->Close(); }

Process::~Process() = default;

ProcessLauncher::ProcessLauncher() : impl_(new LinuxProcessLauncher) {}

ProcessLauncher::ProcessLauncher(bool) {}

ProcessLauncher::~ProcessLauncher() { delete impl_; }

std::shared_ptr<Process> ProcessLauncher::StartProcess(const ProcessStartInfo& info) {
    return impl_->StartProcess(info);
}

std::shared_ptr<Process> ProcessLauncher::AttachToProcess(int32_t processId) {
    return impl_->AttachToProcess(processId);
}

void ProcessLauncher::EnumerateProcesses(ProcessMap& processes) { impl_->EnumerateProcesses(processes); }

void ReadProcessTable(const std::string& procRoot, ProcessMap& processes) {
    processes.clear();
    DIR* directory = opendir(procRoot.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = readdir(directory)) {
        int32_t pid = 0;
        if (!ParseId(entry->d_name, pid)) continue;
        // The process may end while we read: then its entry is gone and is
        // skipped like one we may not read.
        std::string stat;
        if (!ReadSmallFile(procRoot + "/" + entry->d_name + "/stat", stat)) continue;
        // "pid (name) state ppid ...": the name may hold ")" and blanks.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        size_t pos = close + 1;
        while (pos < stat.size() && stat[pos] == ' ') ++pos;
        if (pos >= stat.size()) continue;
        ++pos;  // the state letter
        while (pos < stat.size() && stat[pos] == ' ') ++pos;
        size_t end = pos;
        while (end < stat.size() && stat[end] >= '0' && stat[end] <= '9') ++end;
        int32_t parent = 0;
        if (end == pos || !ParseId(stat.substr(pos, end - pos).c_str(), parent)) continue;
        processes.emplace(pid, parent);
    }
    closedir(directory);
}

ExitFlagGuard::ExitFlagGuard() { g_exitFlag = false; }
ExitFlagGuard::~ExitFlagGuard() { g_exitFlag = true; }
bool GetExitFlag() { return g_exitFlag; }
