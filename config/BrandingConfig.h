#pragma once
// The branding file is part of the configuration in the documented layout of
// the code, and code written against that layout includes it here. It lives
// in foundation (foundation/BrandingConfig.h) because the program data folder
// and the system-log source are named by its parameters, and foundation must
// not include config. The code of this tree includes it from foundation.

#include "foundation/BrandingConfig.h"
