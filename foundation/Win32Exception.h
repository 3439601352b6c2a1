#pragma once
// Texts of system error codes, and the exception raised for a failed system
// call. Every failure message of the system wrappers ends with
// GetErrorDescription of the error that caused it.

#include "foundation/Exception.h"

#include <cstdint>
#include <string>

// The system's text for an error code. When the system knows no text for it:
// "No error description found (0x" + code in lower-case hexadecimal + ")".
// Never fails.
std::string GetErrorDescription(int32_t code);

// A failed system call: message GetErrorDescription(error), code 101, and the
// error value (a system error number or a result code) it was built from.
class Win32Exception : public Exception {
public:
    explicit Win32Exception(int32_t error);
    Win32Exception(const Win32Exception&) = default;
    ~Win32Exception() override;

    int32_t GetError() const { return error_; }

private:
    int32_t error_;
};

// Raises Win32Exception for a negative result code; zero and positive values
// pass.
void ThrowIfFailed(int32_t result);
