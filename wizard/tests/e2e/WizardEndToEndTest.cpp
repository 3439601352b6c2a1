// The shipped wizard program end to end: started from a disk folder against
// the service double under Xvfb, clicked through with real X input events
// (xdotool), with its real timings (the service restart alone takes over a
// minute). A picture of each page is kept in the artifacts folder.
//
// The seed load kills processes by marker text: this test holds the resource
// lock of the procedure's tests.

#include "testsupport/seedrig/SeedMachine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Where the wizard's buttons sit, from the window's top-left corner: the
// rightmost button of the row at the bottom (Continue on pages 0 and 1,
// Finish on page 2) and the one left of it (Cancel).
constexpr int kRightButtonX = 592;
constexpr int kButtonY = 403;
// On the finish page: a point of the session table's horizontal scroll bar
// right of its handle (a click there scrolls to the last columns), and then
// the error count of the third row.
constexpr int kScrollBarX = 519;
constexpr int kScrollBarY = 352;
constexpr int kThirdErrorCountX = 566;
constexpr int kThirdErrorCountY = 181;

const char kPassword[] = "e2e-Secret-41";

// Runs a short helper program and returns its standard output (empty when
// it failed or took longer than `timeoutMs`).
std::string RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs = 20000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return std::string();
    }
    return process.readAllStandardOutput().trimmed().toStdString();
}

// Processes events until `condition` holds or `timeoutMs` has passed.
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

// An X server of its own for the test, on the first free display.
class VirtualScreen {
public:
    VirtualScreen() {
        server_.setProgram(QStringLiteral("Xvfb"));
        // -displayfd: the server picks a free display and writes its number.
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        server_.start();
        if (!server_.waitForStarted(10000)) return;
        WaitUntil([this] { return server_.canReadLine() || server_.state() != QProcess::Running; }, 20000);
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~VirtualScreen() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }
    const QString& Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

// The demo's scenario: three plug-ins, a backup of about forty polls, and a
// final list of three sessions, the last one with two errors.
std::string Scenario() {
    QFile file(QStringLiteral(TAMBERLO_SOURCE_DIR "/scripts/demo/demo-scenario.txt"));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return file.readAll().toStdString();
}

class WizardEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        artifacts_ = QString::fromUtf8(TAMBERLO_E2E_ARTIFACTS);
        QDir().mkpath(artifacts_);
    }

    // A picture of the screen, kept as a build artifact.
    void Picture(const char* name) {
        const QString path = artifacts_ + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_EQ(QProcess::execute(QStringLiteral(TAMBERLO_SCREEN_GRAB), {path}), 0) << name;
    }

    void Click(const std::string& window, int x, int y) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                     QString::fromStdString(window), QString::number(x), QString::number(y),
                                     QStringLiteral("click"), QStringLiteral("1")}),
                  0);
    }

    QString artifacts_;
};

// The lines of the wizard's log files.
std::vector<std::string> LogText(const std::string& programData) {
    std::vector<std::string> lines;
    std::error_code error;
    for (fs::recursive_directory_iterator it(programData, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".log") continue;
        QFile file(QString::fromStdString(it->path().string()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : file.readAll().split('\n')) lines.push_back(line.trimmed().toStdString());
    }
    return lines;
}

bool LogHas(const std::string& programData, const std::string& text) {
    for (const std::string& line : LogText(programData)) {
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    }
    return false;
}

// The double's calls and the wizard's log, for a failure message.
std::string Journal(const seedrig::SeedMachine& machine) {
    std::string text = "calls:";
    for (const std::string& method : machine.CalledMethods()) text += " " + method;
    text += "\nlog:\n";
    for (const std::string& line : LogText(machine.ProgramDataDir())) text += line + "\n";
    return text;
}

int Count(const std::vector<std::string>& methods, const std::string& name) {
    return static_cast<int>(std::count(methods.begin(), methods.end(), name));
}

TEST_F(WizardEndToEndTest, ShippedProgramRunsASeedLoadUnderX) {
    seedrig::MachineSetup setup;
    setup.configIni = seedrig::MakeClientConfig("alice", kPassword);
    setup.scenario = Scenario();
    ASSERT_FALSE(setup.scenario.empty());
    seedrig::SeedMachine machine(setup);
    fs::create_directories(machine.DiskDir() + "/alice");
    const std::string program = machine.DiskDir() + "/Tamberlo.exe";
    fs::copy_file(TAMBERLO_WIZARD_PROGRAM, program);

    VirtualScreen screen;
    ASSERT_FALSE(screen.Display().isEmpty()) << "Xvfb did not start";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen.Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PROGRAMDATA"), QString::fromStdString(machine.ProgramDataDir()));
    // The exit code is the program's own, not the leak checker's.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    qputenv("DISPLAY", screen.Display().toLocal8Bit());

    QProcess wizard;
    wizard.setProcessEnvironment(environment);
    wizard.setWorkingDirectory(QString::fromStdString(machine.DiskDir()));
    wizard.setProcessChannelMode(QProcess::ForwardedChannels);
    wizard.start(QString::fromStdString(program), {});
    ASSERT_TRUE(wizard.waitForStarted(10000));

    const std::string window = RunTool(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Seed Load Wizard$")},
                                   environment, 30000);
    ASSERT_FALSE(window.empty()) << "the wizard's window did not appear";
    QThread::msleep(500);
    Picture("page0-welcome");

    // Continue: the worker starts, and from then on the window stays.
    Click(window, kRightButtonX, kButtonY);
    ASSERT_TRUE(WaitUntil([&] { return Count(machine.CalledMethods(), "Authorize") >= 1; }, 30000)) << Journal(machine);
    Picture("page1-preparing");

    // Through the restart (about 75 s) into the backup; from the 15th pass
    // of the backup loop on the remaining time shows.
    ASSERT_TRUE(WaitUntil([&] { return Count(machine.CalledMethods(), "EnumerateRecentSessions") >= 16; }, 200000))
        << Journal(machine);
    QThread::msleep(500);
    Picture("page1-progress");
    EXPECT_EQ(wizard.state(), QProcess::Running);

    // The backup ends; after the idle confirmation the finish page shows.
    ASSERT_TRUE(WaitUntil([&] { return LogHas(machine.ProgramDataDir(), "Exit"); }, 200000)) << Journal(machine);
    QThread::msleep(1500);
    Picture("page2-finish");

    // The third session's error count opens its errors (one call to the
    // service from the finish page).
    Click(window, kScrollBarX, kScrollBarY);
    QThread::msleep(500);
    Click(window, kThirdErrorCountX, kThirdErrorCountY);
    const std::string dialog = RunTool(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--sync"),
                                        QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^Session Errors$")},
                                       environment, 20000);
    EXPECT_FALSE(dialog.empty()) << "the session errors dialog did not open";
    if (!dialog.empty()) {
        QThread::msleep(500);
        Picture("dialog-session-errors");
        const std::vector<std::string> methods = machine.CalledMethods();
        EXPECT_EQ(Count(methods, "EnumerateSessionErrors"), 1);
        // Escape ends the dialog (the pointer over it gives it the keyboard).
        Click(dialog, 20, 20);
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return RunTool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^Session Errors$")},
                               environment, 5000)
                    .empty();
            },
            10000));
    }

    // Finish ends the program with the event loop's result.
    Click(window, kRightButtonX, kButtonY);
    ASSERT_TRUE(wizard.waitForFinished(20000));
    EXPECT_EQ(wizard.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wizard.exitCode(), 0);

    const std::vector<std::string> methods = machine.CalledMethods();
    EXPECT_EQ(Count(methods, "StartBackup"), 3);
    EXPECT_GE(Count(methods, "EnumerateRecentSessions"), 2);
    for (const std::string& line : LogText(machine.ProgramDataDir())) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

}  // namespace
