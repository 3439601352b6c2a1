// The yardstick of the wizard benchmark's start-up figure: a bare QWizard
// with three empty pages, started as a process of its own. It prints
// "shown" once its first page is on the screen, and ends.

#include "FirstPageShown.h"

#include <QApplication>
#include <QWizard>
#include <QWizardPage>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWizard wizard;
    for (int page = 0; page < 3; ++page) wizard.setPage(page, new QWizardPage(&wizard));
    return ShowAndReport(wizard);
}
