#pragma once
// Failures of system calls, told one way: "<what>: <the system's text for the
// error number>" (GetErrorDescription of Win32Exception.h, with its fallback
// for a number the system has no text for). Every wrapper of a system call
// that reports an error number in a message or an exception uses these.
//
// Pure functions; any thread may call them.

#include <string>

// "<what>: " followed by GetErrorDescription(error).
std::string OsErrorMessage(const std::string& what, int error);

// Raises Exception (code 101) with OsErrorMessage(what, error).
[[noreturn]] void ThrowOsError(const std::string& what, int error);
