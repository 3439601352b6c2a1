#pragma once
// The one scanner of integers written as text, and the named rules by which
// the system's readers of numbers use it. Every reader of an integer in the
// libraries goes through here, so each rule is stated once, below.
//
// What the scanner reads, in this order:
//   blanks   " \t\n\v\f\r", only when the rules skip them;
//   a sign   one "+" or "-", only when the rules take one;
//   "0x"     or "0X", only in base 16 when the rules take it;
//   digits   ASCII "0"-"9" (base 16 also "a"-"f", "A"-"F"), at most
//            maxDigits of them when that is not 0.
// Nothing else is a number: the process-wide locale never plays a part (no
// digit grouping, no other digits, no other blanks), whatever a GUI sets.
// With wholeText the digits must reach the end of the text; otherwise
// reading stops at the first character that cannot continue the number.
//
// A value beyond the target type is handled by the rules' IntegerOverflow.
// A "-" before an unsigned type's digits counts as beyond the range, except
// under kLimit, which follows the C library and stream extraction: the
// negation modulo 2^N ("-1" reads as the type's largest value).
//
// Pure functions of their arguments; any thread may call them.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

enum class IntegerOverflow {
    kLimit,  // the nearest limit of the type (strtol, stream extraction)
    kWrap,   // the value modulo 2^N, as unsigned arithmetic gives it
    kFail,   // the read fails (and gives 0)
};

struct IntegerRules {
    bool skipBlanks;
    bool allowSign;
    bool wholeText;
    int base;               // 10 or 16
    bool hexPrefix;         // base 16: an optional "0x"/"0X" before the digits
    std::size_t maxDigits;  // 0: no limit
    IntegerOverflow overflow;
};

// The named rules. Each comment says which readers follow it.
//
// The C library's and stream extraction's leading number: blanks, a sign,
// the leading digits; the limit beyond the range. StringToInt, StringToInt64,
// StringToUInt64, the counts of a password policy, config.ini flag texts.
extern const IntegerRules kLeadingInteger;
// The same, but a number beyond the range fails (so reads as 0): the typed
// setting reads and IniDocument::GetInt.
extern const IntegerRules kLeadingIntegerInRange;
// Stream extraction in hexadecimal: blanks, a sign, "0x", hexadecimal digits;
// the limit beyond the range. ParseHexNumber.
extern const IntegerRules kLeadingHexInteger;
// A whole text of an optional sign and digits, nothing before or after;
// fails beyond the range. Schedule fields, numeric branding parameters.
extern const IntegerRules kWholeInteger;
// kWholeInteger after leading blanks (strtol with a check of its end): the
// settings that the environment gives.
extern const IntegerRules kWholeIntegerAfterBlanks;
// A whole text of decimal digits only; fails beyond the range. Process ids,
// user ids and the like that the system writes.
extern const IntegerRules kWholeDigits;
// A whole text of hexadecimal digits only (no "0x"); fails beyond the range.
// The fields of the kernel's socket tables.
extern const IntegerRules kWholeHexDigits;
// The decimal digits the text begins with (no blanks, no sign); fails beyond
// the range. Port numbers, the fields of /proc and of kernel release texts.
// Readers of fixed-width fields copy it and set maxDigits.
extern const IntegerRules kLeadingDigits;
// kLeadingDigits, the value taken modulo 2^N: the parts of version numbers.
extern const IntegerRules kLeadingDigitsWrapping;

// What one scan saw.
struct IntegerScan {
    std::size_t digitCount = 0;   // digits read; 0: there is no number
    bool negative = false;        // a "-" came before the digits
    bool overflow = false;        // the digits' value exceeds 2^64 - 1
    std::uint64_t magnitude = 0;  // the digits' value modulo 2^64
    std::size_t end = 0;          // index after the last character taken
    bool complete = false;        // digits were read, and they end the text
                                  // where the rules ask for the whole text
};

// Scans `text` by `rules`. Never fails: what it saw is in the result.
IntegerScan ScanInteger(std::string_view text, const IntegerRules& rules);

namespace number_scan_detail {
bool ToSigned(const IntegerScan& scan, IntegerOverflow overflow, std::int64_t min, std::int64_t max, int bits,
              std::int64_t& value);
bool ToUnsigned(const IntegerScan& scan, IntegerOverflow overflow, std::uint64_t max, int bits,
                std::uint64_t& value);
}  // namespace number_scan_detail

// The value of a scan as T, by the overflow rule. True when the scan is
// complete and its value fits, or was made to fit by kLimit or kWrap. False
// when there is no number, the rules' whole text is not one, or the value is
// beyond the range under kFail; `value` is then 0.
template <typename T>
bool IntegerValue(const IntegerScan& scan, IntegerOverflow overflow, T& value) {
    static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value, "an integer type");
    constexpr int bits = std::numeric_limits<T>::digits + (std::is_signed<T>::value ? 1 : 0);
    if constexpr (std::is_signed<T>::value) {
        std::int64_t result = 0;
        const bool ok = number_scan_detail::ToSigned(scan, overflow, std::numeric_limits<T>::min(),
                                                     std::numeric_limits<T>::max(), bits, result);
        value = static_cast<T>(result);
        return ok;
    } else {
        std::uint64_t result = 0;
        const bool ok =
            number_scan_detail::ToUnsigned(scan, overflow, std::numeric_limits<T>::max(), bits, result);
        value = static_cast<T>(result);
        return ok;
    }
}

// Reads `text` by `rules` into `value`: ScanInteger, then IntegerValue.
template <typename T>
bool ReadInteger(std::string_view text, const IntegerRules& rules, T& value) {
    return IntegerValue(ScanInteger(text, rules), rules.overflow, value);
}

// The same, returning the value (0 when the read fails).
template <typename T>
T ReadIntegerOrZero(std::string_view text, const IntegerRules& rules) {
    T value = 0;
    ReadInteger(text, rules, value);
    return value;
}

// The leading floating-point number of the text as the C library reads it
// in the "C" locale (strtod: blanks, a sign, digits with a point, an
// exponent, also "inf", "nan" and hexadecimal forms). 0 when there is none;
// `found`, when given, tells whether there was one.
double ScanLeadingDouble(const std::string& text, bool* found = nullptr);
