/*
 * ScanInteger walks blanks, a sign, an optional hex prefix and digits in one pass. It keeps the
 * value modulo 2^64 and a flag for when the digits exceed 2^64 − 1. ToSigned and ToUnsigned then
 * check that scan against a target range given as min, max and bit width. They apply the overflow
 * rule only when the value does not fit. The named rule sets are plain data that callers pass to
 * both steps.
 */
#include "foundation/NumberScan.h"

// The named rules, in the fields' order: skipBlanks, allowSign, wholeText,
// base, hexPrefix, maxDigits, overflow.
const IntegerRules kLeadingInteger = {true, true, false, 10, false, 0, IntegerOverflow::kLimit};
const IntegerRules kLeadingIntegerInRange = {true, true, false, 10, false, 0, IntegerOverflow::kFail};
const IntegerRules kLeadingHexInteger = {true, true, false, 16, true, 0, IntegerOverflow::kLimit};
const IntegerRules kWholeInteger = {false, true, true, 10, false, 0, IntegerOverflow::kFail};
const IntegerRules kWholeIntegerAfterBlanks = {true, true, true, 10, false, 0, IntegerOverflow::kFail};
const IntegerRules kWholeDigits = {false, false, true, 10, false, 0, IntegerOverflow::kFail};
const IntegerRules kWholeHexDigits = {false, false, true, 16, false, 0, IntegerOverflow::kFail};
const IntegerRules kLeadingDigits = {false, false, false, 10, false, 0, IntegerOverflow::kFail};
const IntegerRules kLeadingDigitsWrapping = {false, false, false, 10, false, 0, IntegerOverflow::kWrap};

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The digit's value in `base`, or -1.
int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

// The value's low `bits` bits (1 to 64).
std::uint64_t LowBits(std::uint64_t value, int bits) {
    // Shifting a 64-bit value by 64 is undefined, so a width of 64 returns the value whole; a
    // width of 8 masks with 255.
    return bits >= 64 ? value : value & ((std::uint64_t(1) << bits) - 1);
}

// The magnitude with the sign applied, modulo 2^64.
std::uint64_t SignedModulo(const IntegerScan& scan) { return scan.negative ? 0 - scan.magnitude : scan.magnitude; }

}  // namespace

IntegerScan ScanInteger(std::string_view text, const IntegerRules& rules) {
    IntegerScan scan;
    const std::size_t size = text.size();
    std::size_t i = 0;
    if (rules.skipBlanks) {
        while (i < size && IsBlank(text[i])) ++i;
    }
    if (rules.allowSign && i < size && (text[i] == '+' || text[i] == '-')) {
        scan.negative = text[i] == '-';
        ++i;
    }
    // A lone "0" is read as a digit. "0x" followed by no hex digit skips both characters and reads
    // no digits, so the scan is not complete.
    if (rules.base == 16 && rules.hexPrefix && i + 1 < size && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
    }
    const std::uint64_t base = static_cast<std::uint64_t>(rules.base);
    const std::uint64_t kMax = ~std::uint64_t(0);
    for (; i < size; ++i) {
        // The limit is checked before each digit: with maxDigits 2, "12345" stops after "12" and
        // end is 2.
        if (rules.maxDigits != 0 && scan.digitCount == rules.maxDigits) break;
        const int digit = DigitValue(text[i], rules.base);
        if (digit < 0) break;
        const std::uint64_t d = static_cast<std::uint64_t>(digit);
        // magnitude > (kMax − d)/base tests magnitude*base + d > kMax without overflowing. In base
        // 10, 1844674407370955161 followed by 5 still fits, and followed by 6 it sets the flag.
        // Scanning goes on after that, so end covers every digit.
        if (scan.magnitude > (kMax - d) / base) scan.overflow = true;
        scan.magnitude = scan.magnitude * base + d;  // modulo 2^64
        ++scan.digitCount;
    }
    scan.end = i;
    // With wholeText, "12a" reads "12" but is not complete; without it, the scan is complete with
    // end 2.
    scan.complete = scan.digitCount != 0 && (!rules.wholeText || i == size);
    return scan;
}

namespace number_scan_detail {

bool ToSigned(const IntegerScan& scan, IntegerOverflow overflow, std::int64_t min, std::int64_t max, int bits,
              std::int64_t& value) {
    value = 0;
    if (!scan.complete) return false;
    // The largest magnitude each sign may have.
    const std::uint64_t limit = scan.negative ? 0 - static_cast<std::uint64_t>(min) : static_cast<std::uint64_t>(max);
    if (!scan.overflow && scan.magnitude <= limit) {
        value = static_cast<std::int64_t>(SignedModulo(scan));
        return true;
    }
    switch (overflow) {
        case IntegerOverflow::kLimit:
            value = scan.negative ? min : max;
            return true;
        case IntegerOverflow::kWrap: {
            // Two's complement: the low bits, with the top one as the sign.
            const std::uint64_t low = LowBits(SignedModulo(scan), bits);
            // Example, int8 under kWrap reading "200": low 200 has bit 128 set, so the value is
            // (200 − 128) + (−128) = −56.
            const std::uint64_t signBit = std::uint64_t(1) << (bits - 1);
            value = (low & signBit) != 0 ? static_cast<std::int64_t>(low - signBit) + min
                                         : static_cast<std::int64_t>(low);
            return true;
        }
        case IntegerOverflow::kFail:
            break;
    }
    return false;
}

bool ToUnsigned(const IntegerScan& scan, IntegerOverflow overflow, std::uint64_t max, int bits,
                std::uint64_t& value) {
    value = 0;
    if (!scan.complete) return false;
    const bool fits = !scan.overflow && scan.magnitude <= max;
    // "-0" is accepted as 0; any other "-n" goes to the overflow rule.
    if (fits && (!scan.negative || scan.magnitude == 0)) {
        value = scan.magnitude;
        return true;
    }
    switch (overflow) {
        case IntegerOverflow::kLimit:
            // strtoul and stream extraction negate a magnitude that fits.
            value = fits ? LowBits(SignedModulo(scan), bits) : max;
            return true;
        case IntegerOverflow::kWrap:
            // uint8 reading "300" wraps to 300 & 255 = 44.
            value = LowBits(SignedModulo(scan), bits);
            return true;
        case IntegerOverflow::kFail:
            break;
    }
    return false;
}

}  // namespace number_scan_detail
