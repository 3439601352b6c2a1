#pragma once
// Shared by the end-to-end tests that run the shipped programs on an X
// server (the wizard's and the launcher's) and by the demo (seed_demo): the
// X screen, real X input events through xdotool, pictures of the screen,
// the disk folder as installed, the walk through the wizard's pages during
// a seed load, and the readers of the programs' logs and of the double's
// journal. A change of the wizard's layout or of the page walk is made here
// once.
//
// Everything here runs on the caller's main thread, which has a
// QCoreApplication. The helper programs (xdotool, the picture grabber) run
// with the screen's environment; the caller's own environment is left as it
// is. Nothing here asserts: the steps report what did not come, and the
// tests assert on that.

#include "foundation/Process.h"
#include "testsupport/seedrig/SeedMachine.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace seedrig {

// Where the wizard's buttons sit, from the window's top-left corner: the
// rightmost button of the row at the bottom (Continue on pages 0 and 1,
// Finish on page 2).
constexpr int kRightButtonX = 592;
constexpr int kButtonY = 403;
// On the finish page: a point of the session table's horizontal scroll bar
// right of its handle (a click there scrolls to the last columns), and then
// the error count of the third row.
constexpr int kScrollBarX = 519;
constexpr int kScrollBarY = 352;
constexpr int kThirdErrorCountX = 566;
constexpr int kThirdErrorCountY = 181;

// The wizard's window title, its errors dialog's, and its log's name.
constexpr char kWizardTitle[] = "Seed Load Wizard";
constexpr char kSessionErrorsTitle[] = "Session Errors";
constexpr char kWizardLogName[] = "Tamberlo";
// The launcher's program and log name, and the wizard's two builds.
constexpr char kLauncherName[] = "TamberloLauncher";
constexpr char kCurrentWizardName[] = "Tamberlo.exe";
constexpr char kOldWizardName[] = "Tamberlo11.exe";

// The number of X displays a screen may try, from the first one it is
// given.
constexpr int kDisplayRange = 10;

// The first of the programs these tests need that is not installed (Xvfb,
// xdotool); empty when all are.
std::string MissingTool();

// Processes events until `condition` holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// An X server with the tools that act on it. `artifacts` is the folder that
// keeps the pictures.
class WizardScreen {
public:
    // Starts a server of its own on the first display of
    // `firstDisplay` .. `firstDisplay` + kDisplayRange - 1 that it can take,
    // or, with a negative `firstDisplay`, on one the server picks. The end-
    // to-end tests run in PID namespaces of their own, where the display
    // locks of other namespaces' servers look stale: each test program
    // takes its displays from a range of its own, so that they run side by
    // side.
    WizardScreen(const QString& artifacts, int firstDisplay);
    // Uses the running server `display` (such as ":0"), which it leaves
    // alone.
    WizardScreen(const QString& artifacts, const QString& display);
    WizardScreen(const WizardScreen&) = delete;
    WizardScreen& operator=(const WizardScreen&) = delete;
    ~WizardScreen();

    // Empty when the server did not start.
    const QString& Display() const { return display_; }

    // The environment of a program under test on this screen: the test's
    // own with this display, the X platform plugin and `programData` as the
    // program-data folder (where the logs go). The leak checker is off: the
    // exit codes checked are the programs' own.
    QProcessEnvironment ProgramEnvironment(const std::string& programData) const;
    // Starts `program` on this screen in `workingFolder` with that
    // environment, its output passed on to the test's; false when it did
    // not start within 10 s.
    bool StartProgram(QProcess& process, const std::string& program, const std::string& workingFolder,
                      const std::string& programData) const;

    // The id of the visible window with exactly this title, waiting up to
    // `timeoutMs` for it; empty when none appeared.
    std::string FindWindow(const QString& title, int timeoutMs) const;
    // Whether a visible window with exactly this title is shown now.
    bool HasWindow(const QString& title) const;
    // A left click at (x, y) of the window; false when xdotool failed.
    bool Click(const std::string& window, int x, int y) const;
    // A key press (an X key name such as "Escape") to the focused window.
    bool Key(const QString& name) const;
    // Saves a picture of the screen as <artifacts>/<name>.png; false when
    // it could not.
    bool Picture(const QString& name) const;
    QString PicturePath(const QString& name) const;

private:
    // Runs xdotool or another tool with the screen's environment; its
    // standard output, or false when it failed or took longer than
    // `timeoutMs`.
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs, std::string* output) const;

    // Starts Xvfb with these display arguments; the display it reports, or
    // empty.
    QString StartServer(const QStringList& displayArguments);

    QProcess server_;
    QString display_;
    QString artifacts_;
};

// A machine of the demo: a client with these credentials, and the demo's
// scenario (scripts/demo/demo-scenario.txt): a client of version
// 12.1.1.12243, three plug-ins, a backup of about forty polls, and a final
// list of three sessions, the last one with two errors. The scenario is
// empty when the file cannot be read.
MachineSetup DemoMachineSetup(const std::string& user, const std::string& password);

// Whether a line of the log files below `folder` (LogLines) ends with
// `text`.
bool LogHas(const std::string& folder, const std::string& text);
// The folder of the log `name` when the program-data folder is `programData`.
std::string LogFolder(const std::string& programData, const std::string& name);

// The methods of the double's calls so far, separated by blanks (the calls'
// texts are left out: they hold the password).
std::string CalledMethodsText(const SeedMachine& machine);
// The double's calls and the programs' logs, for a failure message.
std::string Journal(const SeedMachine& machine);

int Count(const std::vector<std::string>& methods, const std::string& name);

// Lays out the disk folder at `prefix` as a user gets it: `cmake --install`
// of this build (the launcher, both wizard builds, the branding file, which
// names the service's own port). False, with cmake's output in `output`,
// when it failed.
bool InstallDiskFolder(const std::string& prefix, std::string& output);
// Sets the service's port in the disk folder's branding file.
void SetDiskServicePort(const std::string& diskFolder, int port);

// A running wizard build whose executable is in a given folder.
struct StartedWizard {
    std::shared_ptr<Process> process;
    std::string image;
};
// The running wizard builds whose executable is in `folder`.
std::vector<StartedWizard> WizardsIn(const std::string& folder);

// What the walk through the wizard tells while it goes: a line of what it
// does or sees (a step of the wizard's log, a picture taken); may be empty.
using Narration = std::function<void(const std::string&)>;

// Walks the shown wizard (`window`) through a seed load against the
// machine's double with its real timings: a picture of the welcome page,
// Continue, a picture of the progress page before and during the backup,
// and one of the finish page once the wizard's log says "Exit".
// `authorizeBefore` is the number of authorisations the double saw before
// the wizard's run. Empty when the finish page came; else the step that did
// not come, with the journal.
std::string RunSeedLoadToFinishPage(const WizardScreen& screen, const SeedMachine& machine,
                                    const std::string& window, int authorizeBefore, const Narration& say = {});

// On the finish page: scrolls the session table to its last columns and
// clicks the third session's error count, which opens its errors. The
// dialog's window, or empty when it did not open.
std::string OpenThirdSessionErrors(const WizardScreen& screen, const std::string& window);
// Ends the dialog with Escape (the pointer over it gives it the keyboard);
// whether it went.
bool CloseWithEscape(const WizardScreen& screen, const std::string& dialog, const QString& title);
// Presses Finish on the finish page.
bool PressFinish(const WizardScreen& screen, const std::string& window);

}  // namespace seedrig
