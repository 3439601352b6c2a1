/*
 * Builds the "<what>: <error text>" message and throws it as an Exception with kErrorGeneral.
 */
#include "foundation/OsError.h"

#include "foundation/Exception.h"
#include "foundation/Win32Exception.h"

std::string OsErrorMessage(const std::string& what, int error) { return what + ": " + GetErrorDescription(error); }

void ThrowOsError(const std::string& what, int error) { throw Exception(OsErrorMessage(what, error), kErrorGeneral); }
