#pragma once
// The seed-load layer reaching up to the wizard, and into the widget
// toolkit: the include check must name both lines; the client below it is
// allowed.
#include "OpenBackupApi/Client.h"
#include "wizard/SeedThread.h"
#include <QString>
