/*
 * Holds the platform-neutral part of process handling. ProcessLauncher is a facade that forwards
 * each call to the launcher returned by CreatePlatformProcessLauncher, which it owns and deletes.
 * The implementation itself is built through the protected bool constructor, which leaves its own
 * impl_ null.
 */
#include "foundation/Process.h"

#include "foundation/ProcessLinux.h"

#include <atomic>

namespace {

// Reads true outside main: an ExitFlagGuard clears it, and its destruction sets it back.
std::atomic<bool> g_exitFlag{true};

}  // namespace

ProcessStartInfo::ProcessStartInfo() = default;

ProcessStartInfo::ProcessStartInfo(const std::vector<std::string>& arguments) : arguments_(arguments) {}

Process::~Process() = default;

ProcessLauncher::ProcessLauncher() : impl_(CreatePlatformProcessLauncher()) {}

ProcessLauncher::ProcessLauncher(bool) {}

ProcessLauncher::~ProcessLauncher() { delete impl_; }

std::shared_ptr<Process> ProcessLauncher::StartProcess(const ProcessStartInfo& info) {
    return impl_->StartProcess(info);
}

std::shared_ptr<Process> ProcessLauncher::AttachToProcess(int32_t processId) {
    return impl_->AttachToProcess(processId);
}

void ProcessLauncher::EnumerateProcesses(ProcessMap& processes) { impl_->EnumerateProcesses(processes); }

ExitFlagGuard::ExitFlagGuard() { g_exitFlag = false; }
ExitFlagGuard::~ExitFlagGuard() { g_exitFlag = true; }
bool GetExitFlag() { return g_exitFlag; }
