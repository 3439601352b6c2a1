/*
 * Implements the fake table. Every member that reads or changes the table takes mutex_. A
 * FakeProcess handle keeps only a reference to the table and an id, so IsRunning and Kill on a
 * handle go through the table's entries_ map. StartProcess and AttachToProcess record the request
 * in starts_ or attached_ before checking it, so refused calls are recorded too. Kill copies the
 * hook under the lock and calls it after releasing the lock, which lets the hook call Add or
 * AddWithId without deadlocking on the non-recursive mutex.
 */
#include "testsupport/FakeProcessTable.h"

#include "foundation/OsError.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace testsupport {

// An opened entry of the table. It asks the table for its state, so a kill
// through one handle is seen through every other; the table must outlive
// its handles.
class FakeProcessTable::FakeProcess : public Process {
public:
    FakeProcess(FakeProcessTable& table, int32_t id, std::string imagePath, bool pathReadable)
        : table_(table), id_(id), imagePath_(std::move(imagePath)), pathReadable_(pathReadable) {}

    // No pipes: all three streams are null, so a caller can write no input and read no output.
    ProcessOutputStream* GetStdin() override { return nullptr; }
    ProcessInputStream* GetStdout() override { return nullptr; }
    ProcessInputStream* GetStderr() override { return nullptr; }
    std::string GetImagePath() override {
        // An entry added as kPathUnreadable opens but fails here with EACCES through ThrowOsError.
        if (!pathReadable_) ThrowOsError("Unable to get path to process executable", EACCES);
        return imagePath_;
    }
    bool IsRunning() override { return table_.IsRunning(id_); }
    // The result is kProcessStillActive while the entry runs and 0 after a kill; no other exit
    // code is reported.
    int32_t GetExitCode() override { return IsRunning() ? kProcessStillActive : 0; }
    int32_t GetId() override { return id_; }
    // Neither Wait blocks. Both answer at once from the entry's state, and the timeout is ignored.
    bool Wait(uint32_t) override { return !IsRunning(); }
    bool Wait() override { return !IsRunning(); }
    // Signals and Terminate change nothing and report failure; only Kill ends an entry.
    bool SendSignal(int32_t) override { return false; }
    bool Terminate() override { return false; }
    bool Kill() override { return table_.Kill(id_); }
    uint64_t GetMemoryInfo() override { return 0; }

private:
    FakeProcessTable& table_;
    int32_t id_;
    std::string imagePath_;
    bool pathReadable_;
};

FakeProcessTable::FakeProcessTable() : ProcessLauncher(true) {}

FakeProcessTable::~FakeProcessTable() = default;

int32_t FakeProcessTable::Add(const std::string& imagePath, Access access) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (entries_.count(nextId_) != 0) ++nextId_;
    const int32_t id = nextId_++;
    entries_[id] = Entry{imagePath, access, true};
    return id;
}

void FakeProcessTable::AddWithId(int32_t id, const std::string& imagePath, Access access) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any entry already under `id`, making it running again if it was killed.
    entries_[id] = Entry{imagePath, access, true};
}

void FakeProcessTable::SetSelf(int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    self_ = id;
}

void FakeProcessTable::SetKillHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    killHook_ = std::move(hook);
}

bool FakeProcessTable::IsRunning(int32_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(id);
    return found != entries_.end() && found->second.running;
}

std::vector<int32_t> FakeProcessTable::Attached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attached_;
}

std::vector<ProcessStartInfo> FakeProcessTable::Starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
}

std::shared_ptr<Process> FakeProcessTable::StartProcess(const ProcessStartInfo& info) {
    {
        // The lock covers only the record, because Add below takes the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        starts_.push_back(info);
    }
    // The first argument is the program. No arguments fails with EINVAL, and a path that is no
    // regular file fails with ENOENT; both fail after the start was recorded.
    if (info.Arguments().empty()) ThrowOsError("Unable to create process", EINVAL);
    const std::string& program = info.Arguments().front();
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error)) ThrowOsError("Unable to create process", ENOENT);
    const int32_t id = Add(program);
    return std::make_shared<FakeProcess>(*this, id, program, true);
}

std::shared_ptr<Process> FakeProcessTable::AttachToProcess(int32_t processId) {
    std::lock_guard<std::mutex> lock(mutex_);
    attached_.push_back(processId);
    // -1 resolves to self_, which is 0 until SetSelf is called.
    const int32_t id = processId == -1 ? self_ : processId;
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second.running || found->second.access == Access::kUnopenable) {
        // Unknown, killed and kUnopenable entries fail alike; only the errno tells -1 (EINVAL)
        // from a given id (ESRCH).
        ThrowOsError("Unable to attach to process", processId == -1 ? EINVAL : ESRCH);
    }
    return std::make_shared<FakeProcess>(*this, id, found->second.imagePath,
                                         found->second.access != Access::kPathUnreadable);
}

void FakeProcessTable::EnumerateProcesses(ProcessMap& processes) {
    std::lock_guard<std::mutex> lock(mutex_);
    processes.clear();
    for (const auto& entry : entries_) {
        // Only running entries appear, each mapped to 1, so killed entries drop out of the next
        // snapshot.
        if (entry.second.running) processes[entry.first] = 1;
    }
}

bool FakeProcessTable::Kill(int32_t id) {
    std::string imagePath;
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(id);
        // A second kill of the same entry returns false and does not run the hook again.
        if (found == entries_.end() || !found->second.running) return false;
        found->second.running = false;
        imagePath = found->second.imagePath;
        // Copied under the lock so that a concurrent SetKillHook cannot replace the function while
        // it runs.
        hook = killHook_;
    }
    if (hook) hook(imagePath);
    return true;
}

}  // namespace testsupport
