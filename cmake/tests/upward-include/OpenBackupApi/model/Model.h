#pragma once
// The object model belongs to OpenBackupApi: including the client is no
// upward include, including a generated schema header of its own layer is
// none either, but the test support is above every layer.
#include "OpenBackupApi/Client.h"
#include "Data.pb.h"
#include "testsupport/TestFiles.h"
