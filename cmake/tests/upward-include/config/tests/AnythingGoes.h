#pragma once
// Tests may include any layer: the include check must pass over this file.
#include "launcher/Launcher.h"
