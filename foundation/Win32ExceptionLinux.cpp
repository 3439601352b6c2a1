/*
 * Maps error codes to text through strerror_r and builds the exception that carries the code.
 */
#include "foundation/Win32Exception.h"

#include <cstring>
#include <sstream>
#include <locale>

std::string GetErrorDescription(int32_t code) {
    if (code >= 0) {
        char buffer[256];
        // The GNU form returns a pointer to the text, in the buffer or static.
        const char* text = strerror_r(code, buffer, sizeof buffer);
        // Texts starting with "Unknown error" count as none, so the hexadecimal fallback is used.
        if (text != nullptr && *text != '\0' && std::strncmp(text, "Unknown error", 13) != 0) {
            return text;
        }
    }
    // Negative codes land here too: -1 prints as "No error description found (0xffffffff)".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "No error description found (0x" << std::hex << static_cast<uint32_t>(code) << ")";
    return out.str();
}

Win32Exception::Win32Exception(int32_t error)
    : Exception(GetErrorDescription(error), kErrorGeneral), error_(error) {}

Win32Exception::~Win32Exception() = default;

void ThrowIfFailed(int32_t result) {
    if (result < 0) throw Win32Exception(result);
}
