#include "foundation/NumberScan.h"

#include <cstdlib>

#include <locale.h>

double ScanLeadingDouble(const std::string& text, bool* found) {
    // The "C" locale for the C library's conversion, whatever setlocale says.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = strtod_l(begin, &end, classic);
    if (found != nullptr) *found = end != begin;
    return end != begin ? value : 0.0;
}
