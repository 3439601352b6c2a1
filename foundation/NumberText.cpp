/*
 * The integer readers are ReadIntegerOrZero with a rule from NumberScan.h, the double reader is
 * ScanLeadingDouble, and the writers use std::to_string and an ostringstream.
 */
#include "foundation/NumberText.h"

#include "foundation/NumberScan.h"

#include <iomanip>
#include <locale>
#include <sstream>

int StringToInt(const std::string& text) { return ReadIntegerOrZero<int>(text, kLeadingInteger); }

double StringToDouble(const std::string& text) { return ScanLeadingDouble(text); }

std::int64_t StringToInt64(const std::string& text) { return ReadIntegerOrZero<std::int64_t>(text, kLeadingInteger); }

std::uint64_t StringToUInt64(const std::string& text) {
    return ReadIntegerOrZero<std::uint64_t>(text, kLeadingInteger);
}

std::uint32_t ParseHexNumber(const std::string& text) {
    // Reading "ffffffffff" exceeds uint32, so kLeadingHexInteger gives 4294967295.
    return ReadIntegerOrZero<std::uint32_t>(text, kLeadingHexInteger);
}

std::string Int64ToString(std::int64_t value) { return std::to_string(value); }

std::string IntToString(int value) { return std::to_string(value); }

std::string FormatDouble(double value, int digits, bool classic) {
    std::ostringstream out;
    // Without imbue, the stream takes the global C++ locale in force when it is constructed.
    if (classic) out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}
