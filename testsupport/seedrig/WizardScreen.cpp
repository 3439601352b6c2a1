/*
 * Drives the end-to-end tests' X screen by starting an Xvfb server of its own or using a running
 * one, then runs xdotool and a picture grabber against that display. Free functions build on these
 * screen actions. They find the wizard's window, click and press keys at fixed points, and wait on
 * the double's recorded calls and the wizard's log. RunSeedLoadToFinishPage chains these waits
 * into the walk over the pages. Every wait goes through WaitUntil, which keeps processing events
 * on the caller's thread between polls.
 */
#include "testsupport/seedrig/WizardScreen.h"

#include "foundation/BrandingConfig.h"
#include "foundation/FileText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace seedrig {

namespace fs = std::filesystem;

// The tools are checked in the order listed, so with neither one installed the result is "Xvfb".
std::string MissingTool() {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return tool;
    }
    return std::string();
}

// The condition is checked before any timing, so a condition that already holds returns at once.
// After that it is polled about every 100 ms. Once the time has run out, the function returns
// false without checking the condition again.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        // Processing events lets QProcess objects on this thread read their pipes; canReadLine in
        // StartServer depends on this.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    return true;
}

WizardScreen::WizardScreen(const QString& artifacts, int firstDisplay) : artifacts_(artifacts) {
    QDir().mkpath(artifacts_);
    // With no display argument, Xvfb picks a free display and reports it through -displayfd.
    if (firstDisplay < 0) {
        display_ = StartServer({});
        return;
    }
    // The loop stops at the first display that works, since display_ is then non-empty. For
    // example, a firstDisplay of 40 tries :40 through :49, and if every one fails, display_ stays
    // empty.
    for (int display = firstDisplay; display < firstDisplay + kDisplayRange && display_.isEmpty(); ++display) {
        display_ = StartServer({QStringLiteral(":") + QString::number(display)});
    }
}

// No server is started here, so server_ stays NotRunning and the destructor leaves the given
// display alone.
WizardScreen::WizardScreen(const QString& artifacts, const QString& display)
    : display_(display), artifacts_(artifacts) {
    QDir().mkpath(artifacts_);
}

QString WizardScreen::StartServer(const QStringList& displayArguments) {
    server_.setProgram(QStringLiteral("Xvfb"));
    // -displayfd: the server writes its display's number once it accepts
    // clients (and picks a free display when none is given); a display
    // taken already ends it at once.
    server_.setArguments(displayArguments + QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                        QStringLiteral("tcp")});
    // Standard output is kept separate because readLine below must see only the display number;
    // the server's diagnostics are discarded.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start();
    if (!server_.waitForStarted(10000)) return QString();
    // The result of this wait is not used; the checks below decide whether the start succeeded.
    WaitUntil([this] { return server_.canReadLine() || server_.state() != QProcess::Running; }, 20000);
    // Trimming drops the newline, so a reported "42\n" becomes ":42".
    const QByteArray number = server_.readLine().trimmed();
    // A server that failed is killed and waited for, so server_ is NotRunning before the
    // constructor reuses it for the next display.
    if (number.isEmpty() || server_.state() != QProcess::Running) {
        server_.kill();
        server_.waitForFinished();
        return QString();
    }
    return QStringLiteral(":") + QString::fromLatin1(number);
}

// The server gets 5 s to exit after terminate before it is killed.
WizardScreen::~WizardScreen() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished();
    }
}

// The test's own environment is the base, so PATH and the other variables reach the program
// unchanged; only these four are overridden.
QProcessEnvironment WizardScreen::ProgramEnvironment(const std::string& programData) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PROGRAMDATA"), QString::fromStdString(programData));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

bool WizardScreen::StartProgram(QProcess& process, const std::string& program, const std::string& workingFolder,
                                const std::string& programData) const {
    process.setProcessEnvironment(ProgramEnvironment(programData));
    process.setWorkingDirectory(QString::fromStdString(workingFolder));
    // Forwarded channels put the program's output into the test's own output, so there is nothing
    // to read back from the process.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(program), {});
    return process.waitForStarted(10000);
}

bool WizardScreen::Run(const QString& program, const QStringList& arguments, int timeoutMs,
                       std::string* output) const {
    // Only DISPLAY is added for the tools; the program-data and platform settings of
    // ProgramEnvironment are not needed here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A timeout, a crash or a non-zero exit all count as failure. The process is killed and waited
    // for so that it has ended before the QProcess goes out of scope.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Output is read only on success and is trimmed, which removes xdotool's trailing newline.
    if (output != nullptr) *output = process.readAllStandardOutput().trimmed().toStdString();
    return true;
}

std::string WizardScreen::FindWindow(const QString& title, int timeoutMs) const {
    std::string window;
    // --sync makes xdotool wait until a window matches, with timeoutMs bounding that wait. The ^
    // and $ anchors make the name pattern match the whole title.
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
    // Without --sync this checks only the moment of the call. The result is false whether xdotool
    // fails or prints no window.
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QLatin1Char('^') + title + QLatin1Char('$')},
               5000, &window) &&
           !window.empty();
}

bool WizardScreen::Click(const std::string& window, int x, int y) const {
    // Both commands run in a single xdotool call: the pointer moves to (x, y) relative to the
    // window, then button 1 is clicked there.
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromStdString(window),
                QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")},
               20000, nullptr);
}

bool WizardScreen::Key(const QString& name) const {
    return Run(QStringLiteral("xdotool"), {QStringLiteral("key"), name}, 20000, nullptr);
}

QString WizardScreen::PicturePath(const QString& name) const {
    return artifacts_ + QLatin1Char('/') + name + QStringLiteral(".png");
}

bool WizardScreen::Picture(const QString& name) const {
    // SEEDRIG_SCREEN_GRAB is the grabber program fixed at build time; it gets the picture's path
    // as its only argument.
    return Run(QStringLiteral(SEEDRIG_SCREEN_GRAB), {PicturePath(name)}, 20000, nullptr);
}

MachineSetup DemoMachineSetup(const std::string& user, const std::string& password) {
    seedrig::MachineSetup setup;
    setup.configIni = MakeClientConfig(user, password);
    QFile file(QStringLiteral(TAMBERLO_SOURCE_DIR "/scripts/demo/demo-scenario.txt"));
    // If the file cannot be opened, the scenario stays empty and the client configuration is still
    // returned.
    if (file.open(QIODevice::ReadOnly)) setup.scenario = file.readAll().toStdString();
    return setup;
}

// This is a suffix test on each line. A line "... Exit" matches "Exit", and lines shorter than the
// text are skipped.
bool LogHas(const std::string& folder, const std::string& text) {
    for (const std::string& line : LogLines(folder)) {
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    }
    return false;
}

// For example, "/pd" and "App" give "/pd/logs/App".
std::string LogFolder(const std::string& programData, const std::string& name) {
    return programData + "/logs/" + name;
}

std::string CalledMethodsText(const SeedMachine& machine) {
    std::string text;
    // A blank separates the methods only after the first, so there is no leading space.
    for (const std::string& method : machine.CalledMethods()) text += (text.empty() ? "" : " ") + method;
    return text;
}

std::string Journal(const SeedMachine& machine) {
    std::string text = "calls: " + CalledMethodsText(machine) + "\nlogs:\n";
    for (const std::string& line : LogLines(machine.ProgramDataDir())) text += line + "\n";
    return text;
}

int Count(const std::vector<std::string>& methods, const std::string& name) {
    return static_cast<int>(std::count(methods.begin(), methods.end(), name));
}

bool InstallDiskFolder(const std::string& prefix, std::string& output) {
    QProcess install;
    // Merged channels put cmake's error output into the same text as its standard output.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(SEEDRIG_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(SEEDRIG_BUILD_DIR), QStringLiteral("--prefix"),
                   QString::fromStdString(prefix)});
    const bool finished = install.waitForFinished(120000);
    // The output is read before the finish check, so it is filled in on a timeout too.
    output = install.readAll().toStdString();
    if (!finished) {
        install.kill();
        install.waitForFinished();
        return false;
    }
    return install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}

// The branding map is read, changed and written back, so every other key of the file keeps its
// value.
void SetDiskServicePort(const std::string& diskFolder, int port) {
    const std::string path = diskFolder + "/Backup.Branding.config";
    std::string bytes;
    ReadWholeFile(path, bytes);
    std::map<int, std::string> branding = ReadBrandingFile(bytes);
    branding[kBrandingServicePort] = std::to_string(port);
    WriteFileOrThrow(path, MakeBrandingFile(branding));
}

// This reads the real machine's process table, not a fake one. A process matches only if its
// image's folder equals `folder` exactly and its file name is one of the two wizard names.
std::vector<StartedWizard> WizardsIn(const std::string& folder) {
    std::vector<StartedWizard> found;
    ProcessLauncher processes;
    ProcessMap table;
    processes.EnumerateProcesses(table);
    for (const auto& entry : table) {
        try {
            std::shared_ptr<Process> process = processes.AttachToProcess(entry.first);
            const fs::path image = process->GetImagePath();
            const std::string name = image.filename().string();
            if (image.parent_path() == fs::path(folder) && (name == kCurrentWizardName || name == kOldWizardName)) {
                found.push_back({process, image.string()});
            }
        } catch (const std::exception&) {
            // Gone meanwhile, or not ours to read.
        }
    }
    return found;
}

namespace {

// The text of the wizard log's last step line ("[date time] [L] [thread]
// text"); empty before the first.
std::string LastStep(const std::string& wizardLog) {
    // A later step line replaces an earlier one, so the last "L" line wins.
    std::string step;
    for (const LogLine& line : ParseLogLines(LogLines(wizardLog))) {
        if (line.level == "L") step = line.text;
    }
    return step;
}

// Waits like WaitUntil and tells each new step of the wizard's log on the
// way.
bool WaitTelling(const std::function<bool()>& condition, int timeoutMs, const std::string& wizardLog,
                 const Narration& say, std::string& shown) {
    // `shown` belongs to the caller and persists across waits, so during the whole walk each step
    // is told only once, when it first differs from the last one told.
    return WaitUntil(
        [&] {
            if (say) {
                const std::string step = LastStep(wizardLog);
                if (step != shown) {
                    shown = step;
                    say("Step: " + step);
                }
            }
            return condition();
        },
        timeoutMs);
}

}  // namespace

std::string RunSeedLoadToFinishPage(const WizardScreen& screen, const SeedMachine& machine,
                                    const std::string& window, int authorizeBefore, const Narration& say) {
    const auto tell = [&](const std::string& text) {
        if (say) say(text);
    };
    const auto picture = [&](const QString& name) {
        if (!screen.Picture(name)) return false;
        tell("Picture: " + screen.PicturePath(name).toStdString());
        return true;
    };
    const std::string wizardLog = LogFolder(machine.ProgramDataDir(), kWizardLogName);
    std::string shown;

    // The half-second pause comes before the welcome page's picture is taken.
    QThread::msleep(500);
    if (!picture(QStringLiteral("page0-welcome"))) return "no picture of the welcome page";

    // Continue: the worker starts, and from then on the window stays.
    tell("Pressing Continue: the wizard ends the client's own process");
    if (!screen.Click(window, kRightButtonX, kButtonY)) return "Continue could not be pressed";
    // Only calls beyond those the double saw before the run count; with authorizeBefore = 1, this
    // waits for a second Authorize.
    if (!WaitTelling([&] { return Count(machine.CalledMethods(), "Authorize") > authorizeBefore; }, 30000, wizardLog,
                     say, shown)) {
        return "the wizard did not authorise after Continue\n" + Journal(machine);
    }
    if (!picture(QStringLiteral("page1-preparing"))) return "no picture of the progress page";

    // Through the restart (the wizard waits 5 s, then 70 s) into the
    // backup; from the 15th pass of the backup loop on the remaining time
    // shows.
    tell("Waiting for the service's restart (over a minute), then for the backup");
    // The 200 s bound covers the service's restart and the start of the backup loop.
    if (!WaitTelling([&] { return Count(machine.CalledMethods(), "EnumerateRecentSessions") >= 16; }, 200000,
                     wizardLog, say, shown)) {
        return "the backup loop did not come\n" + Journal(machine);
    }
    QThread::msleep(500);
    if (!picture(QStringLiteral("page1-progress"))) return "no picture of the backup's progress";

    // The backup ends; after the idle confirmation (30 s) the finish page
    // shows.
    tell("Waiting for the end of the backup and its 30 s idle check");
    // "Exit" is matched as the end of a log line, through LogHas.
    if (!WaitTelling([&] { return LogHas(wizardLog, "Exit"); }, 200000, wizardLog, say, shown)) {
        return "the wizard's log did not reach \"Exit\"\n" + Journal(machine);
    }
    QThread::msleep(1500);
    if (!picture(QStringLiteral("page2-finish"))) return "no picture of the finish page";
    return std::string();
}

std::string OpenThirdSessionErrors(const WizardScreen& screen, const std::string& window) {
    // A failed click or a dialog that never appears both give an empty result.
    if (!screen.Click(window, kScrollBarX, kScrollBarY)) return std::string();
    QThread::msleep(500);
    if (!screen.Click(window, kThirdErrorCountX, kThirdErrorCountY)) return std::string();
    return screen.FindWindow(QString::fromLatin1(kSessionErrorsTitle), 20000);
}

bool CloseWithEscape(const WizardScreen& screen, const std::string& dialog, const QString& title) {
    // The steps short-circuit, so Escape is pressed only after the click worked, and the wait of
    // up to 10 s runs only after Escape was sent.
    return screen.Click(dialog, 20, 20) && screen.Key(QStringLiteral("Escape")) &&
           WaitUntil([&] { return !screen.HasWindow(title); }, 10000);
}

bool PressFinish(const WizardScreen& screen, const std::string& window) {
    // Finish sits where Continue sat on the earlier pages, so the same point is clicked.
    return screen.Click(window, kRightButtonX, kButtonY);
}

}  // namespace seedrig
