#pragma once
// The launcher program's run: it finds the installed backup client, reads
// the client's credentials from its config.ini, connects to the client's
// backup service (authorising and taking control), asks it whether the
// client is old (seedload/ClientVersion.h), starts the matching wizard build
// from the launcher's own folder without waiting for it, and returns.
//
// Single-threaded. It reaches the machine (the processes, among them its own
// and the wizard it starts; the branding file beside it, which names the
// service's port; the service's client) only through the environment it is
// handed. It reads no argument and no environment variable of its own. The
// log goes to the daily "TamberloLauncher" files (Warning and above).

#include "seedload/SeedEnvironment.h"

namespace Launcher {

constexpr char kLogName[] = "TamberloLauncher";
constexpr int kLogRetentionDays = 30;

// The wizard builds beside the launcher: one for old clients, one for the
// others.
constexpr char kOlderClientWizard[] = "Tamberlo11.exe";
constexpr char kWizard[] = "Tamberlo.exe";

constexpr int kExitStarted = 0;
constexpr int kExitFailed = 1;

// The whole run. kExitStarted once the wizard process was created;
// kExitFailed after any failure, which is logged as "Failed to launch
// Tamberlo due to reason: " and the error's text. Never throws.
int Run(SeedEnvironment& environment = SeedEnvironment::Default());

}  // namespace Launcher
