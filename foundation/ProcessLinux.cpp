/*
 * Implements the Linux process object and its redirected streams. LinuxProcess keeps a pidfd next
 * to the numeric id. Before trusting anything read through the id (the /proc entries, a signal),
 * it checks through the pidfd that the process has not ended, since an ended process's id may be
 * reused. Exit codes come from waitid on the pidfd and are cached once read, because reading them
 * reaps the child. The streams wrap WriteBuffer and ReadBuffer, which own the parent's ends and
 * close them on Close or destruction.
 */
#include "foundation/ProcessLinux.h"

#include "foundation/FileText.h"
#include "foundation/Logger.h"
#include "foundation/NumberScan.h"
#include "foundation/OsError.h"
#include "foundation/SignalSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string_view>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
// The waitid id type for a pidfd, for C library headers that lack it.
#define P_PIDFD 3
#endif

namespace {

// write() that reports a closed reader as EPIPE without raising SIGPIPE,
// whatever the process does with that signal: it is blocked on this thread
// for the call, and one that the call raised is taken before it is unblocked.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before the write stays pending and is delivered when the mask is
    // restored; only one raised by this write is taken.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        // The zero timeout takes the queued SIGPIPE at once, so restoring the mask does not
        // deliver it.
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Restored because sigtimedwait may have overwritten errno, and callers test it for EPIPE or
    // EINTR.
    errno = error;
    return written;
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
        // A full buffer is written out before the character that did not fit is stored; for eof
        // nothing is stored.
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
            // After Close the descriptor is -1, so writes made after Close report failure.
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
        // The put area is emptied whether or not every byte went out, so bytes left over by a
        // failed write are not tried again.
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
        // readlink does not report truncation: a result that fills the whole buffer may be cut, so
        // the buffer grows by 4096 and the read repeats.
        std::vector<char> buffer(261);
        for (;;) {
            const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
            if (length < 0) ThrowOsError("Unable to get path to process executable", errno);
            if (static_cast<size_t>(length) < buffer.size()) {
                // An ended process's id may already name another process.
                if (HasEnded(pidfd_)) ThrowOsError("Unable to get path to process executable", ESRCH);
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
        // WNOHANG returns at once; info was zeroed, so si_pid stays 0 while the child runs.
        if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) != 0) {
            return ExitCodeUnreadable(errno);
        }
        if (info.si_pid == 0) return kProcessStillActive;
        if (info.si_code == CLD_EXITED) {
            exitCode_ = info.si_status;
        } else if (killed_ && info.si_status == SIGKILL) {
            exitCode_ = 0;  // Kill ends a process with exit code 0
        } else {
            // A child ended by a signal, e.g. SIGTERM (15), reports 128 + 15 = 143.
            exitCode_ = 128 + info.si_status;
        }
        // Cached because waitid has now reaped the child, so a second waitid would fail.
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
                // The time left is recomputed on each pass, so an EINTR wakeup does not stretch
                // the wait. The cap of 1000000 ms keeps it within int: 2500 ms left gives a
                // timeout of 2500, and -1 blocks with no limit.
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
        // A kill goes through the pidfd and can only reach this process; other signals use the
        // numeric id, so they are checked first.
        if (signalCode == SignalKill) return KillThroughPidfd();
        // An ended process's id may already name another process.
        if (HasEnded(pidfd_)) return false;
        return SendSignalToProcess(static_cast<uint32_t>(pid_), signalCode);
    }

    bool Terminate() override { return SendSignal(SignalTerminate); }

    bool Kill() override { return SendSignal(SignalKill); }

    uint64_t GetMemoryInfo() override {
        std::string status;
        const FileReadResult read = ReadWholeFile("/proc/" + std::to_string(pid_) + "/status", status);
        if (!read.Succeeded()) ThrowOsError("Unable to open process", read.error != 0 ? read.error : ESRCH);
        std::istringstream lines(status);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.compare(0, 6, "VmRSS:") != 0) continue;
            // "VmRSS:\t    1234 kB"
            uint64_t kilobytes = 0;
            // A value read after the process ended may belong to a process that reused the id, so
            // it is discarded.
            if (!ReadInteger(std::string_view(line).substr(6), kLeadingInteger, kilobytes) || HasEnded(pidfd_)) break;
            // VmRSS is in kB: 1234 gives 1234 * 1024 = 1263616 bytes.
            return kilobytes * 1024;
        }
        // ESRCH when the process ended in the meantime, ENODATA when the file had no usable VmRSS
        // line.
        ThrowOsError("Unable to get process memory information", HasEnded(pidfd_) ? ESRCH : ENODATA);
    }

private:
    int32_t ExitCodeUnreadable(int error) {
        MakeLogRecord(LogLevelWarning) << "GetExitCodeProcess failed. Win32 reports error: " << error;
        return -1;
    }

    // The signal goes through the pidfd, so it reaches this process or none.
    bool KillThroughPidfd() {
        // Only a delivered signal marks the process as killed; GetExitCode relies on that mark to
        // report 0 for SIGKILL.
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

}  // namespace

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool HasEnded(int pidfd) {
    pollfd entry{pidfd, POLLIN, 0};
    int ready;
    do {
        // A zero timeout makes this a non-blocking check. EINTR is retried, and any other poll
        // error counts as not ended.
        ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

std::shared_ptr<Process> MakeLinuxProcess(int pidfd, pid_t pid, bool isChild, int stdinFd, int stdoutFd,
                                          int stderrFd) {
    return std::make_shared<LinuxProcess>(pidfd, pid, isChild, stdinFd, stdoutFd, stderrFd);
}

// The stream is built with no buffer and pointed at buffer_ only afterwards, because the
// std::ostream base is constructed before the buffer_ member exists.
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
