#pragma once
// A process table that a test makes up, in place of the machine's: the one
// fake of ProcessLauncher that the tests and the seed-load rigs share, so
// that every test of the process search, the client search, the kill and
// the launcher's start runs the real rules over it.
//
// Each entry has an id, an image path and a state: running, or gone once
// killed. An entry may refuse to be opened (a system process) or to tell
// its path (opened, but its executable cannot be read), as the process
// layer then raises its Exception (101). One entry may be marked as the
// calling process: AttachToProcess(-1) opens it. A kill ends the entry (it
// leaves the snapshot) and runs the table's kill hook with its path.
// StartProcess records what it was asked and adds a running entry for the
// program, or raises the process layer's Exception when the program is no
// file on the disk (the tests lay out real folders).
//
// Threads: every call locks the table; the kill hook runs outside the lock
// and may add entries.

#include "foundation/Process.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class FakeProcessTable : public ProcessLauncher {
public:
    // How an entry answers when it is opened.
    enum class Access { kReadable, kUnopenable, kPathUnreadable };

    struct Entry {
        std::string imagePath;
        Access access = Access::kReadable;
        bool running = true;
    };

    FakeProcessTable();
    ~FakeProcessTable() override;

    // Adds a running entry under the next free id (ids rise from 100) or
    // under `id`; returns the id.
    int32_t Add(const std::string& imagePath, Access access = Access::kReadable);
    void AddWithId(int32_t id, const std::string& imagePath, Access access = Access::kReadable);
    // The entry that AttachToProcess(-1) opens: the calling program. A table
    // without one refuses -1 like any unknown id.
    void SetSelf(int32_t id);
    // Runs when an entry is killed, with its image path.
    void SetKillHook(std::function<void(const std::string& imagePath)> hook);

    bool IsRunning(int32_t id) const;
    // The ids opened so far, in order (-1 for the calling process).
    std::vector<int32_t> Attached() const;
    // What StartProcess was asked, in order.
    std::vector<ProcessStartInfo> Starts() const;

    std::shared_ptr<Process> StartProcess(const ProcessStartInfo& info) override;
    std::shared_ptr<Process> AttachToProcess(int32_t processId) override;
    void EnumerateProcesses(ProcessMap& processes) override;

private:
    class FakeProcess;

    bool Kill(int32_t id);

    mutable std::mutex mutex_;
    std::map<int32_t, Entry> entries_;
    int32_t nextId_ = 100;
    int32_t self_ = 0;
    std::function<void(const std::string&)> killHook_;
    std::vector<int32_t> attached_;
    std::vector<ProcessStartInfo> starts_;
};

}  // namespace testsupport
