#pragma once
// The launcher program's run: it finds the installed backup client, reads
// the client's credentials from its config.ini, connects to the client's
// backup service (authorising and taking control), asks it for the client's
// version, starts the matching wizard build from the launcher's own folder
// without waiting for it, and returns.
//
// Single-threaded. It reads no argument and no environment variable of its
// own; the service's port comes from the branding file beside the launcher.
// The log goes to the daily "TamberloLauncher" files (Warning and above).

namespace Launcher {

constexpr char kLogName[] = "TamberloLauncher";
constexpr int kLogRetentionDays = 30;

constexpr int kExitStarted = 0;
constexpr int kExitFailed = 1;

// The whole run. kExitStarted once the wizard process was created;
// kExitFailed after any failure, which is logged as "Failed to launch
// Tamberlo due to reason: " and the error's text. Never throws.
int Run();

}  // namespace Launcher
