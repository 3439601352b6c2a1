#pragma once
// What the process files of this platform share (ProcessLinux.cpp: the
// process object; ProcessLaunchLinux.cpp: starting and attaching;
// ProcessReapLinux.cpp: reaping children whose object went away;
// ProcessTableLinux.cpp: the /proc table). Included by those files only.

#include "foundation/Process.h"

#include <sys/types.h>

#include <memory>

class ProcessLauncher;

// pidfd_open(pid, 0); -1 with errno on failure.
int PidfdOpen(pid_t pid);
// Closes a descriptor that is not -1 and sets it to -1.
void CloseFd(int& fd);
// True when the process behind `pidfd` has ended (its pidfd is readable).
bool HasEnded(int pidfd);

// The process object over a pidfd. `isChild`: started by this process, so
// its exit code can be learnt and it must be reaped. The stream descriptors
// (-1: not redirected) are the parent's ends, owned by the object.
std::shared_ptr<Process> MakeLinuxProcess(int pidfd, pid_t pid, bool isChild, int stdinFd, int stdoutFd,
                                          int stderrFd);

// Reaping (ProcessReapLinux.cpp). ReapUnlessRunning: true when the child
// behind `pidfd` still runs; otherwise it has been reaped now. A child whose
// object goes while it runs is handed to AddPendingChild (which takes the
// pidfd); ReapPendingChildren reaps those that have ended since, without
// waiting.
bool ReapUnlessRunning(int pidfd);
void AddPendingChild(int pidfd);
void ReapPendingChildren();

// The launcher behind the ProcessLauncher facade.
ProcessLauncher* CreatePlatformProcessLauncher();
