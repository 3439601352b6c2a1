#pragma once
// Shared by the end-to-end tests that run the shipped wizard on an X server
// of their own (the wizard's and the launcher's): the virtual screen, real X
// input events through xdotool, pictures of the screen kept as build
// artifacts, the walk through the wizard's pages during a seed load, and the
// readers of the programs' logs and of the double's journal.
//
// Everything here runs on the test's main thread. The helper programs
// (xdotool, the picture grabber) run with the screen's environment; the
// test's own environment is left as it is.

#include "testsupport/seedrig/SeedMachine.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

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

// The wizard's window title and its log's name.
constexpr char kWizardTitle[] = "Seed Load Wizard";
constexpr char kWizardLogName[] = "Tamberlo";

// The first of the programs these tests need that is not installed (Xvfb,
// xdotool); empty when all are.
std::string MissingTool();

// Processes events until `condition` holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// An X server of its own for the test, on the first free display, with the
// tools that act on it. `artifacts` is the folder that keeps the pictures.
class WizardScreen {
public:
    explicit WizardScreen(const QString& artifacts);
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

private:
    // Runs xdotool or another tool with the screen's environment; its
    // standard output, or false when it failed or took longer than
    // `timeoutMs`.
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs, std::string* output) const;

    QProcess server_;
    QString display_;
    QString artifacts_;
};

// A machine of the demo: a client with these credentials, and the demo's
// scenario (scripts/demo/demo-scenario.txt): a client of version
// 12.1.1.12243, three plug-ins, a backup of about forty polls, and a final
// list of three sessions, the last one with two errors. The scenario is
// empty when the file cannot be read.
seedrig::MachineSetup DemoMachineSetup(const std::string& user, const std::string& password);

// The lines of the log files below `folder`, in no particular order of files.
std::vector<std::string> LogLines(const std::string& folder);
// Whether a line of those files ends with `text`.
bool LogHas(const std::string& folder, const std::string& text);
// The folder of the log `name` when the program-data folder is `programData`.
std::string LogFolder(const std::string& programData, const std::string& name);

// The double's calls and the programs' logs, for a failure message.
std::string Journal(const seedrig::SeedMachine& machine);

int Count(const std::vector<std::string>& methods, const std::string& name);

// Walks the shown wizard (`window`) through a seed load against the
// machine's double with its real timings: a picture of the welcome page,
// Continue, a picture of the progress page before and during the backup,
// and one of the finish page once the wizard's log says "Exit".
// `authorizeBefore` is the number of authorisations the double saw before
// the wizard's run. Fails the test (fatally) when a step does not come.
void RunSeedLoadToFinishPage(const WizardScreen& screen, const seedrig::SeedMachine& machine,
                             const std::string& window, int authorizeBefore);

}  // namespace e2e
