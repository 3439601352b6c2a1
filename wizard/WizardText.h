#pragma once
// The wizard's own texts: every page, the window and the progress lines
// translate them in one context, "SeedWizard". (The session errors dialog
// keeps its own context, "Dialog", and the status and time texts the
// toolkit's general one.) GUI thread only, as every translation.

#include <QCoreApplication>
#include <QString>

inline QString WizardText(const char* text) { return QCoreApplication::translate("SeedWizard", text); }
