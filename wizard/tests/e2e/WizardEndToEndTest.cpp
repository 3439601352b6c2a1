// The shipped wizard program end to end: started from a disk folder against
// the service double under Xvfb, clicked through with real X input events
// (xdotool), with its real timings (the service restart alone takes over a
// minute). A picture of each page is kept in the artifacts folder.
//
// The seed load kills processes by marker text: the test runs in a PID
// namespace of its own.

#include "testsupport/seedrig/SeedMachine.h"
#include "testsupport/seedrig/WizardScreen.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kPassword[] = "e2e-Secret-41";

class WizardEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = seedrig::MissingTool();
        if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    }
};

TEST_F(WizardEndToEndTest, ShippedProgramRunsASeedLoadUnderX) {
    const seedrig::MachineSetup setup = seedrig::DemoMachineSetup("alice", kPassword);
    ASSERT_FALSE(setup.scenario.empty());
    seedrig::SeedMachine machine(setup);
    fs::create_directories(machine.DiskDir() + "/alice");
    const std::string program = machine.DiskDir() + "/Tamberlo.exe";
    fs::copy_file(TAMBERLO_WIZARD_PROGRAM, program);

    const seedrig::WizardScreen screen(QStringLiteral(TAMBERLO_E2E_ARTIFACTS), TAMBERLO_E2E_FIRST_DISPLAY);
    ASSERT_FALSE(screen.Display().isEmpty()) << "Xvfb did not start";

    QProcess wizard;
    ASSERT_TRUE(screen.StartProgram(wizard, program, machine.DiskDir(), machine.ProgramDataDir()));

    const std::string window = screen.FindWindow(QString::fromLatin1(seedrig::kWizardTitle), 30000);
    ASSERT_FALSE(window.empty()) << "the wizard's window did not appear";
    const std::string failure = seedrig::RunSeedLoadToFinishPage(screen, machine, window, 0);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(wizard.state(), QProcess::Running);

    // The third session's error count opens its errors (one call to the
    // service from the finish page).
    const std::string dialog = seedrig::OpenThirdSessionErrors(screen, window);
    EXPECT_FALSE(dialog.empty()) << "the session errors dialog did not open";
    if (!dialog.empty()) {
        QThread::msleep(500);
        EXPECT_TRUE(screen.Picture(QStringLiteral("dialog-session-errors")));
        EXPECT_EQ(seedrig::Count(machine.CalledMethods(), "EnumerateSessionErrors"), 1);
        // Escape ends the dialog.
        EXPECT_TRUE(seedrig::CloseWithEscape(screen, dialog, QString::fromLatin1(seedrig::kSessionErrorsTitle)));
    }

    // Finish ends the program with the event loop's result.
    ASSERT_TRUE(seedrig::PressFinish(screen, window));
    ASSERT_TRUE(wizard.waitForFinished(20000));
    EXPECT_EQ(wizard.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wizard.exitCode(), 0);

    const std::vector<std::string> methods = machine.CalledMethods();
    EXPECT_EQ(seedrig::Count(methods, "StartBackup"), 3);
    EXPECT_GE(seedrig::Count(methods, "EnumerateRecentSessions"), 2);
    for (const std::string& line : seedrig::LogLines(machine.ProgramDataDir())) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

}  // namespace
