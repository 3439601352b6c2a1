#pragma once
// The generated header of a higher layer's schema is an upward include too.
#include "Data.pb.h"
