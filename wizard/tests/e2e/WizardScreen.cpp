/*
 * Runs the wizard under test on an X server of the test's own and acts on it from outside. The
 * constructor starts Xvfb and reads back the display number the server picks. Every later member
 * runs a child process (xdotool or the screen grabber) against that display through Run, which
 * counts a timeout, a crash or a nonzero exit as failure. The log readers scan each .log file
 * below a folder, and Journal joins them with the double's calls for failure messages. The order
 * of use is: build the screen, start the program, find its window, then walk the pages with
 * RunSeedLoadToFinishPage, which polls the double's calls and the wizard's log through WaitUntil.
 */
#include "wizard/tests/e2e/WizardScreen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace e2e {

namespace fs = std::filesystem;

// Xvfb is checked before xdotool, so when both are absent the message names Xvfb.
std::string MissingTool() {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return tool;
    }
    return std::string();
}

// The condition is tested before the clock, so a condition that already holds returns true even
// with a timeout of 0. The clock is read only after a failed test, so the wait can run past
// `timeoutMs` by up to one pass of about 200 ms (100 ms of events plus a 100 ms sleep).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    return true;
}

WizardScreen::WizardScreen(const QString& artifacts) : artifacts_(artifacts) {
    // The folder is made before anything else, so Picture can write there even when the server
    // never starts.
    QDir().mkpath(artifacts_);
    server_.setProgram(QStringLiteral("Xvfb"));
    // -displayfd: the server picks a free display and writes its number.
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    server_.start();
    // When Xvfb does not start, display_ stays empty and Display() reports the failure.
    if (!server_.waitForStarted(10000)) return;
    // Stops waiting when the server exits without writing, so a server that dies early costs no 20
    // s; readLine then returns nothing and display_ stays empty. Example: the server writes
    // "99\n", and display_ becomes ":99".
    WaitUntil([this] { return server_.canReadLine() || server_.state() != QProcess::Running; }, 20000);
    const QByteArray number = server_.readLine().trimmed();
    if (!number.isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(number);
}

WizardScreen::~WizardScreen() {
    if (server_.state() == QProcess::NotRunning) return;
    // A polite stop comes first; kill follows only if the server is still there after 5 s.
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished();
    }
}

QProcessEnvironment WizardScreen::ProgramEnvironment(const std::string& programData) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    // This replaces any platform the test's own environment names, such as offscreen, so the
    // window is drawn on this X server where xdotool can find it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PROGRAMDATA"), QString::fromStdString(programData));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

bool WizardScreen::StartProgram(QProcess& process, const std::string& program, const std::string& workingFolder,
                                const std::string& programData) const {
    process.setProcessEnvironment(ProgramEnvironment(programData));
    process.setWorkingDirectory(QString::fromStdString(workingFolder));
    // The program's output goes straight to the test's own output and is never buffered in
    // `process`.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(program), {});
    return process.waitForStarted(10000);
}

bool WizardScreen::Run(const QString& program, const QStringList& arguments, int timeoutMs,
                       std::string* output) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A timeout, a crash and a nonzero exit all fail the same way; the process is killed so it
    // does not outlive `process`, and `output` is left untouched.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output != nullptr) *output = process.readAllStandardOutput().trimmed().toStdString();
    return true;
}

std::string WizardScreen::FindWindow(const QString& title, int timeoutMs) const {
    std::string window;
    // --sync makes xdotool wait until a match exists. The ^ and $ anchors turn the name pattern
    // into a whole-title match, so "Seed Load Wizard" does not match a longer title that contains
    // it.
    if (!Run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
             timeoutMs, &window)) {
        return std::string();
    }
    // Several matches come one a line; the first is the one.
    return window.substr(0, window.find('\n'));
}

bool WizardScreen::HasWindow(const QString& title) const {
    std::string window;
    // Without --sync the search answers at once. The result is true only when the call succeeded
    // and printed at least one window id.
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QLatin1Char('^') + title + QLatin1Char('$')},
               5000, &window) &&
           !window.empty();
}

bool WizardScreen::Click(const std::string& window, int x, int y) const {
    // The x and y offsets are taken from the window's top-left corner, as are the button constants
    // in the header.
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromStdString(window),
                QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")},
               20000, nullptr);
}

bool WizardScreen::Key(const QString& name) const {
    // Without --window the key goes to whatever window has the focus.
    return Run(QStringLiteral("xdotool"), {QStringLiteral("key"), name}, 20000, nullptr);
}

bool WizardScreen::Picture(const QString& name) const {
    const QString path = artifacts_ + QLatin1Char('/') + name + QStringLiteral(".png");
    // The grabber gets the target path as its only argument.
    return Run(QStringLiteral(TAMBERLO_SCREEN_GRAB), {path}, 20000, nullptr);
}

seedrig::MachineSetup DemoMachineSetup(const std::string& user, const std::string& password) {
    seedrig::MachineSetup setup;
    setup.configIni = seedrig::MakeClientConfig(user, password);
    // The path is fixed at build time from the source folder. An unreadable file leaves `scenario`
    // empty, which the test checks with its first assertion.
    QFile file(QStringLiteral(TAMBERLO_SOURCE_DIR "/scripts/demo/demo-scenario.txt"));
    if (file.open(QIODevice::ReadOnly)) setup.scenario = file.readAll().toStdString();
    return setup;
}

std::vector<std::string> LogLines(const std::string& folder) {
    std::vector<std::string> lines;
    std::error_code error;
    // The error_code overloads never throw. A missing folder yields no lines, and an error part
    // way through ends the walk with the lines read so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".log") continue;
        QFile file(QString::fromStdString(it->path().string()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Splitting on '\n' gives a trailing empty line for a file that ends in a newline;
        // trimming also drops a '\r' before it.
        for (const QByteArray& line : file.readAll().split('\n')) lines.push_back(line.trimmed().toStdString());
    }
    return lines;
}

bool LogHas(const std::string& folder, const std::string& text) {
    for (const std::string& line : LogLines(folder)) {
        // Only the end of a trimmed line counts. For example, "... Exit" matches the text "Exit"
        // but "Exit code 0" does not.
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    }
    return false;
}

std::string LogFolder(const std::string& programData, const std::string& name) {
    return programData + "/logs/" + name;
}

std::string Journal(const seedrig::SeedMachine& machine) {
    std::string text = "calls:";
    for (const std::string& method : machine.CalledMethods()) text += " " + method;
    text += "\nlogs:\n";
    for (const std::string& line : LogLines(machine.ProgramDataDir())) text += line + "\n";
    return text;
}

int Count(const std::vector<std::string>& methods, const std::string& name) {
    return static_cast<int>(std::count(methods.begin(), methods.end(), name));
}

// The ASSERTs below fail fatally but return only from this helper; the calling test goes on unless
// it checks for a fatal failure itself.
void RunSeedLoadToFinishPage(const WizardScreen& screen, const seedrig::SeedMachine& machine,
                             const std::string& window, int authorizeBefore) {
    QThread::msleep(500);
    EXPECT_TRUE(screen.Picture(QStringLiteral("page0-welcome")));

    // Continue: the worker starts, and from then on the window stays.
    ASSERT_TRUE(screen.Click(window, kRightButtonX, kButtonY));
    // A count above `authorizeBefore` means the wizard's own run has authorised, so earlier
    // authorisations against the same double are not mistaken for it.
    ASSERT_TRUE(WaitUntil([&] { return Count(machine.CalledMethods(), "Authorize") > authorizeBefore; }, 30000))
        << Journal(machine);
    EXPECT_TRUE(screen.Picture(QStringLiteral("page1-preparing")));

    // Through the restart (about 75 s) into the backup; from the 15th pass
    // of the backup loop on the remaining time shows.
    ASSERT_TRUE(WaitUntil([&] { return Count(machine.CalledMethods(), "EnumerateRecentSessions") >= 16; }, 200000))
        << Journal(machine);
    QThread::msleep(500);
    EXPECT_TRUE(screen.Picture(QStringLiteral("page1-progress")));

    // The backup ends; after the idle confirmation the finish page shows.
    const std::string wizardLog = LogFolder(machine.ProgramDataDir(), kWizardLogName);
    // Waits up to 200 s for a line ending in "Exit" among the logs in the wizard's log folder.
    ASSERT_TRUE(WaitUntil([&] { return LogHas(wizardLog, "Exit"); }, 200000)) << Journal(machine);
    // The longer pause is taken before the finish-page picture, after the log line and before the
    // capture.
    QThread::msleep(1500);
    EXPECT_TRUE(screen.Picture(QStringLiteral("page2-finish")));
}

}  // namespace e2e
