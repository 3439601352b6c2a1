#include "foundation/ProcessLinux.h"

#include <mutex>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace {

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

}  // namespace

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
