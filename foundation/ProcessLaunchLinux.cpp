/*
 * Starts, attaches to and lists processes on Linux. StartProcess gathers the child's standard
 * streams (pipes or redirect files) in a StartDescriptors and turns them into posix_spawn file
 * actions. It then spawns from the argument vector, opens a pidfd on the new child and hands the
 * parent's stream ends to the process object. A throw anywhere on that path closes every
 * descriptor opened so far. Each launcher call first reaps children left behind by destroyed
 * process objects.
 */
#include "foundation/ProcessLinux.h"

#include "foundation/Credentials.h"
#include "foundation/OsError.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

// Descriptors of one start, closed unless handed over.
struct StartDescriptors {
    // Indexed by standard stream (0 input, 1 output, 2 error); -1 means not redirected or already
    // handed over.
    int child[3] = {-1, -1, -1};
    int parent[3] = {-1, -1, -1};
    // The child ends are closed here even after a successful start, because the spawned child
    // holds its own copies.
    ~StartDescriptors() {
        for (int i = 0; i < 3; ++i) {
            CloseFd(child[i]);
            CloseFd(parent[i]);
        }
    }
};

void SetUpStream(const ProcessStartInfo& info, int index, StartDescriptors& fds) {
    // Index 0, 1 and 2 map to the mask bits 1, 2 and 4, which are also the keys of RedirectFiles;
    // an entry with an empty file name falls back to a pipe.
    const uint32_t bit = 1u << index;
    int readEnd = -1;
    int writeEnd = -1;
    const auto file = info.RedirectFiles().find(bit);
    if (file != info.RedirectFiles().end() && !file->second.empty()) {
        writeEnd = open(file->second.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (writeEnd < 0) ThrowOsError("Unable to setup pipe (file, write)", errno);
        // The write end is placed at the file's end, so output is appended. The read end opens
        // separately at offset 0, so whoever reads sees the file from its start.
        if (lseek(writeEnd, 0, SEEK_END) < 0) {
            const int error = errno;
            close(writeEnd);
            ThrowOsError("Unable to setup pipe (file, write, seek)", error);
        }
        readEnd = open(file->second.c_str(), O_RDONLY | O_CLOEXEC);
        if (readEnd < 0) {
            const int error = errno;
            close(writeEnd);
            ThrowOsError("Unable to setup pipe (file, read)", error);
        }
    } else {
        int ends[2];
        // O_CLOEXEC keeps these ends out of any other process this one starts; the dup2 in the
        // file actions gives the child copies without that flag.
        if (pipe2(ends, O_CLOEXEC) != 0) ThrowOsError("Unable to setup pipe", errno);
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
        // An empty argument list names no executable and fails with EINVAL.
        if (info.Arguments().empty()) ThrowOsError("Unable to create process", EINVAL);

        StartDescriptors fds;
        for (int index = 0; index < 3; ++index) {
            if ((info.GetRedirectMask() & (1u << index)) != 0) SetUpStream(info, index, fds);
        }

        const Credentials credentials(info.GetUser());
        if (credentials.HasAccount() && credentials.HasPassword()) {
            // Log-on as another user does not exist here. The message names
            // the account only, never the password.
            ThrowOsError("Unable to login as \"" + credentials.GetAccount() + "\"", ENOSYS);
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
        // argv[0] is the executable as resolved above, which may differ from Arguments()[0].
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (size_t i = 1; i < info.Arguments().size(); ++i) {
            argv.push_back(const_cast<char*>(info.Arguments()[i].c_str()));
        }
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int error = posix_spawnp(&pid, executable.c_str(), &setup.actions, &setup.attributes,
                                       argv.data(), environ);
        if (error != 0) ThrowOsError("Unable to create process", error);

        // The child cannot be reaped before we hold it: it is ours to wait for.
        const int pidfd = PidfdOpen(pid);
        if (pidfd < 0) ThrowOsError("Unable to create process", errno);

        auto process = MakeLinuxProcess(pidfd, pid, true, fds.parent[0], fds.parent[1], fds.parent[2]);
        // From here the process object owns the parent ends, so the StartDescriptors destructor
        // must not close them.
        for (int index = 0; index < 3; ++index) fds.parent[index] = -1;  // owned by the process now
        return process;
    }

    std::shared_ptr<Process> AttachToProcess(int32_t processId) override {
        ReapPendingChildren();
        // -1 names this process itself. Any other id of zero or below fails with EINVAL without
        // calling pidfd_open.
        const pid_t pid = processId == -1 ? getpid() : static_cast<pid_t>(processId);
        const int pidfd = pid > 0 ? PidfdOpen(pid) : -1;
        if (pidfd < 0) ThrowOsError("Unable to attach to process", pid > 0 ? errno : EINVAL);
        // An attached process is not a child: its exit code cannot be read, and its destructor
        // never reaps it.
        return MakeLinuxProcess(pidfd, pid, false, -1, -1, -1);
    }

    void EnumerateProcesses(ProcessMap& processes) override {
        ReapPendingChildren();
        ReadProcessTable("/proc", processes);
    }
};

}  // namespace

ProcessLauncher* CreatePlatformProcessLauncher() { return new LinuxProcessLauncher; }
