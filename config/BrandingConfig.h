#pragma once
// The branding file moved to foundation (foundation/BrandingConfig.h): the
// program data folder and the system-log source are named by its
// parameters, and foundation must not include config. This header stays for
// code that still includes it here.

#include "foundation/BrandingConfig.h"
