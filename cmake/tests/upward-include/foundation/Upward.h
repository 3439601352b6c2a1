#pragma once
// A lower layer reaching up: the include check must name this line.
#include "config/IniDocument.h"
