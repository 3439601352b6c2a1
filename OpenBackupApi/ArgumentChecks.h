#pragma once
// Checks of arguments that come from outside the client library, made before
// anything is sent: a text that must not be null, and an enumeration number
// that a generated setter would otherwise reject by aborting. Both raise
// InvalidArgumentException (105) whose text names the operation and the
// argument.

#include <string>

namespace BackupApi {

// `value`, or InvalidArgumentException "<operation>: argument '<argument>'
// must not be null." when it is null.
const char* RequireText(const char* value, const char* operation, const char* argument);

// `value`, or InvalidArgumentException "<operation>: argument '<argument>'
// has no valid value <value>." when `valid` is false (the caller asks the
// enumeration's generated _IsValid).
int RequireValidEnum(bool valid, int value, const char* operation, const char* argument);

}  // namespace BackupApi
