// The demo's machine and walk: the machine and the page walk of the
// end-to-end tests, for a person to watch.
//
//   seed_demo <folder> [--headless]
//
// Lays out in <folder> (an existing empty folder, kept afterwards) the
// end-to-end tests' machine: a client folder with config.ini and running
// stand-ins of the client's processes, the backup-service double under its
// supervisor with the demo scenario on 127.0.0.1:5314 (or a free port), and
// the disk folder laid out with `cmake --install` of this build, its
// branding file naming the double's port. Then it runs the launcher from the
// disk folder, as a user does, and finds the wizard build it started. With
// --headless it starts an X server of its own, walks the wizard through the
// seed load with the tests' walk, saving a picture of each page in <folder>,
// opens the third session's errors and presses Finish; without it the
// wizard shows on $DISPLAY and the demo waits until the user has ended it.
// Everything the machine started ends with the demo.
//
// Exit code 0 when the wizard reached its finish page (headless) or ended
// (on the user's display), 1 when a step did not come, 2 for a wrong
// command line.

#include "foundation/Base64Hex.h"
#include "testsupport/double/ServiceDoubleRig.h"
#include "testsupport/seedrig/SeedMachine.h"
#include "testsupport/seedrig/WizardScreen.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The service's own port, which the installed branding file names.
const unsigned short kServicePort = 5314;
const char kUser[] = "demo";

void Say(const std::string& text) { std::cout << "== " << text << std::endl; }

void SayIndented(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!line.empty()) std::cout << "   " << line << '\n';
    }
    std::cout.flush();
}

// A password of the demo's own, so that none is built in.
std::string RandomPassword() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[6] = {};
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return "demo-" + HexEncode(bytes, sizeof bytes);
}

// The demo in `folder`; its exit code.
int Run(const std::string& folder, bool headless) {
    seedrig::MachineSetup setup = seedrig::DemoMachineSetup(kUser, RandomPassword());
    if (setup.scenario.empty()) {
        Say("The demo scenario cannot be read");
        return 1;
    }
    setup.root = folder;
    setup.placeDriver = false;
    setup.servicePort = servicedouble::PortAccepts(kServicePort) ? 0 : kServicePort;
    const seedrig::SeedMachine machine(setup);
    const std::string disk = machine.DiskDir();
    Say("Client folder " + machine.ClientDir() + ", with the stand-ins of the client's processes");
    Say("Backup service double on 127.0.0.1:" + std::to_string(machine.Port()));

    Say("Laying out the disk folder: cmake --install <build> --prefix " + disk);
    std::string output;
    if (!seedrig::InstallDiskFolder(disk, output)) {
        std::cout << output;
        Say("cmake --install failed");
        return 1;
    }
    if (machine.Port() != kServicePort) {
        Say("Branding file: port " + std::to_string(machine.Port()));
        seedrig::SetDiskServicePort(disk, machine.Port());
    }
    // The user's folder on the disk, where the wizard saves the credentials.
    std::filesystem::create_directories(disk + "/" + kUser);

    const QString artifacts = QString::fromStdString(folder);
    std::unique_ptr<seedrig::WizardScreen> screen;
    if (headless) {
        const std::string missing = seedrig::MissingTool();
        if (!missing.empty()) {
            Say(missing + " is not installed");
            return 1;
        }
        screen = std::make_unique<seedrig::WizardScreen>(artifacts, -1);
        if (screen->Display().isEmpty()) {
            Say("Xvfb did not start");
            return 1;
        }
        Say("Xvfb on " + screen->Display().toStdString());
    } else {
        screen = std::make_unique<seedrig::WizardScreen>(artifacts, qEnvironmentVariable("DISPLAY"));
    }

    Say("Starting the launcher: " + disk + "/" + seedrig::kLauncherName);
    QProcess launcher;
    if (!screen->StartProgram(launcher, disk + "/" + seedrig::kLauncherName, disk, machine.ProgramDataDir()) ||
        !launcher.waitForFinished(60000)) {
        Say("The launcher did not run");
        return 1;
    }
    Say("The launcher ended with exit code " + std::to_string(launcher.exitCode()));
    SayIndented(seedrig::LogLines(seedrig::LogFolder(machine.ProgramDataDir(), seedrig::kLauncherName)));
    if (launcher.exitStatus() != QProcess::NormalExit || launcher.exitCode() != 0) return 1;
    Say("Calls to the service so far: " + seedrig::CalledMethodsText(machine));

    std::vector<seedrig::StartedWizard> wizards;
    seedrig::WaitUntil([&] { return !(wizards = seedrig::WizardsIn(disk)).empty(); }, 5000);
    if (wizards.empty()) {
        Say("The launcher started no wizard");
        return 1;
    }
    const std::shared_ptr<Process> wizard = wizards[0].process;
    Say("The launcher started " + wizards[0].image + " (process " + std::to_string(wizard->GetId()) + ")");

    if (!headless) {
        Say("The wizard is on " + screen->Display().toStdString() +
            ": press Continue, wait for the finish page, press Finish");
        Say("(the service restart alone takes over a minute)");
        wizard->Wait();
        Say("The wizard has ended");
        return 0;
    }

    const std::string window = screen->FindWindow(QString::fromLatin1(seedrig::kWizardTitle), 30000);
    if (window.empty()) {
        Say("The wizard's window did not appear");
        wizard->Kill();
        return 1;
    }
    const std::string failure = seedrig::RunSeedLoadToFinishPage(*screen, machine, window, 1, Say);
    if (!failure.empty()) {
        Say("The walk stopped: " + failure);
        wizard->Kill();
        return 1;
    }
    Say("Opening the errors of the third session");
    const std::string dialog = seedrig::OpenThirdSessionErrors(*screen, window);
    if (!dialog.empty()) {
        QThread::msleep(500);
        if (screen->Picture(QStringLiteral("dialog-session-errors"))) {
            Say("Picture: " + screen->PicturePath(QStringLiteral("dialog-session-errors")).toStdString());
        }
        seedrig::CloseWithEscape(*screen, dialog, QString::fromLatin1(seedrig::kSessionErrorsTitle));
    }
    Say("Pressing Finish");
    seedrig::PressFinish(*screen, window);
    if (wizard->Wait(20000)) {
        Say("The wizard has ended");
        return 0;
    }
    Say("The wizard is still running after Finish");
    wizard->Kill();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool headless = arguments.contains(QStringLiteral("--headless"));
    if (arguments.size() != (headless ? 2 : 1) || arguments[0].startsWith(QStringLiteral("--"))) {
        std::fprintf(stderr, "usage: %s <folder> [--headless]\n", argv[0]);
        return 2;
    }
    try {
        return Run(arguments[0].toStdString(), headless);
    } catch (const std::exception& error) {
        Say(std::string("The demo failed: ") + error.what());
        return 1;
    }
}
