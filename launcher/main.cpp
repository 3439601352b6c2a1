// The launcher program: starts the wizard build that matches the installed
// backup client and exits (0 once the wizard was started, 1 on any failure).
// It reads no argument of its own.

#include "launcher/Launcher.h"

#include <csignal>

int main() {
    // A service that closes its connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    return Launcher::Run();
}
