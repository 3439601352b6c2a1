/*
 * Turns byte counts into short texts in powers of 1024 and reads size texts back. Beside them are
 * decimal helpers that round a count at its third significant digit, pack it into a 16-bit code or
 * split off its leading digits. RoundUnsigned is the rounding step shared by RoundToThreeDigits
 * and EncodeSizeCode. kPowersOfTen is indexed by rounding, encoding, decoding and
 * SignificantDigits alike.
 */
#include "foundation/ByteSize.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/Exception.h"
#include "foundation/NumberScan.h"

namespace {

const char kUnitLetters[] = {'B', 'K', 'M', 'G', 'T', 'P', 'E', 'Z', 'Y'};
const int kUnitCount = sizeof(kUnitLetters);

// Filled once at static initialization with 10^0 through 10^18. The step is skipped after the last
// entry because 10^19 would overflow int64.
const std::array<std::int64_t, 19> kPowersOfTen = [] {
    std::array<std::int64_t, 19> table{};
    std::int64_t p = 1;
    for (auto& entry : table) {
        entry = p;
        if (&entry != &table.back()) p *= 10;
    }
    return table;
}();

// 2^63 as a double: the first value beyond the int64 range.
const double kInt64Limit = 9223372036854775808.0;

void RequireNonNegative(std::int64_t count) {
    if (count < 0) ThrowInvalidArgument(MessageStream::Create() << "Size should be non-negative");
}

// Rounds a non-negative count half up at its third significant digit and
// returns the rounded value and its digit count. Computed unsigned, so that
// counts near the int64 limit cannot overflow: no int64 rounds up beyond it.
std::uint64_t RoundUnsigned(std::int64_t count) {
    const int digits = CountDecimalDigits(count);
    if (digits <= 3) return static_cast<std::uint64_t>(count);
    // 1235 has four digits, so half is 5, m is 1240 and scale is 10, giving 124 * 10 = 1240. 1234
    // gives m 1239 and so 1230.
    const std::uint64_t half = 5u * static_cast<std::uint64_t>(kPowersOfTen[digits - 4]);
    const std::uint64_t m = static_cast<std::uint64_t>(count) + half;
    std::uint64_t scale = static_cast<std::uint64_t>(kPowersOfTen[digits - 3]);
    if (m / scale >= 1000) scale *= 10;  // 9995 -> 10000: one digit more
    return m / scale * scale;
}

// These are the binary multipliers for ParseSizeText. Z, Y, lower-case letters and any other
// character give 0, which ParseSizeText turns into a result of 0.
double MultiplierOf(char unit) {
    switch (unit) {
        case 'B': return 1.0;
        case 'K': return 1024.0;
        case 'M': return 1048576.0;
        case 'G': return std::ldexp(1.0, 30);
        case 'T': return std::ldexp(1.0, 40);
        case 'P': return std::ldexp(1.0, 50);
        case 'E': return std::ldexp(1.0, 60);
        default: return 0.0;
    }
}

}  // namespace

std::string FormatSizeWithUnit(std::int64_t count, int firstUnit) {
    if (firstUnit < 0 || firstUnit >= kUnitCount) {
        ThrowInvalidArgument(MessageStream::Create() << "Size unit index out of range: " << firstUnit);
    }
    double v = static_cast<double>(count);
    int u = firstUnit;
    // 5000000 from unit 0 becomes about 4.768 at unit 2 (M). Negative counts enter neither this
    // loop nor the next step, so they keep their unit.
    while (v > 1024) {
        v /= 1024;
        ++u;
    }
    if (v > 1000) {  // 1001 to 1024 are shown as 0.98 to 1 of the next unit
        v /= 1024;
        ++u;
    }
    if (u >= kUnitCount) {
        ThrowInvalidArgument(MessageStream::Create() << "Size has no unit letter: " << count << " from unit "
                                                     << firstUnit);
    }
    std::int64_t i = static_cast<std::int64_t>(v);
    int f = 0;
    bool leadingZero = false;
    // Below 10 the value gets two decimals, rounded half up: 1536 gives v 1.5, i 1, f 50 and
    // "1.50K", while 1024 gives f 0 and only "1K". A fraction that rounds to 100 carries into i,
    // so 9.996 shows as "10".
    if (v < 10 && u >= 1) {
        f = static_cast<int>((v - static_cast<double>(i) + 0.005) * 100);
        if (f >= 100) {
            f = 0;
            ++i;
        }
        // Keeps five hundredths as ".05" rather than ".5".
        leadingZero = f < 10;
    } else if (v < 100 && u >= 1) {
        f = static_cast<int>((v - static_cast<double>(i) + 0.05) * 10);
        if (f >= 10) {
            f = 0;
            ++i;
        }
    } else {
        // Round on the remainder in the count's own unit. The scale is taken
        // from the units moved, so that a count given in a larger unit is
        // rounded too and the product cannot leave the 64-bit range.
        const __int128 p = static_cast<__int128>(1) << (10 * (u - firstUnit));
        // 150500 from unit 0 ends at 146.97, so p is 1024 and r is 150500 - 146 * 1024 = 996. That
        // is above 512, giving "147K". When the count stays in its own unit, p is 1, r is 0 and
        // the count is kept.
        const __int128 r = static_cast<__int128>(count) - static_cast<__int128>(i) * p;
        if (r > p / 2) ++i;
    }
    std::string text = std::to_string(i);
    if (f > 0) {
        text += '.';
        if (leadingZero) text += '0';
        text += std::to_string(f);
    }
    text += kUnitLetters[u];
    return text;
}

std::string FormatByteSize(std::int64_t count, int firstUnit) {
    std::string text = FormatSizeWithUnit(count, firstUnit);
    // "1.50K" becomes "1.50KB" and then "1.50 KB"; "1000B" only gains the blank before its first
    // letter, "1000 B".
    if (!text.empty() && text.back() != 'B') text += 'B';
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            text.insert(k, 1, ' ');
            break;
        }
    }
    return text;
}

std::string FormatRoundedByteSize(std::int64_t count) { return FormatByteSize(RoundToThreeDigits(count), 0); }

std::int64_t RoundToThreeDigits(std::int64_t count) {
    RequireNonNegative(count);
    return static_cast<std::int64_t>(RoundUnsigned(count));
}

int CountDecimalDigits(std::int64_t value) {
    // The magnitude in unsigned arithmetic: -INT64_MIN does not fit int64.
    std::uint64_t magnitude = value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int digits = 0;
    for (; magnitude != 0; magnitude /= 10) ++digits;
    return digits;
}

std::int64_t PowerOfTen(int n) {
    if (n < 0 || n >= static_cast<int>(kPowersOfTen.size())) {
        ThrowInvalidArgument(MessageStream::Create() << "Power of ten out of range: " << n);
    }
    return kPowersOfTen[n];
}

std::uint16_t EncodeSizeCode(std::int64_t count) {
    RequireNonNegative(count);
    const std::uint64_t m = RoundUnsigned(count);
    const int digits = CountDecimalDigits(static_cast<std::int64_t>(m));
    // 1235 rounds to 1240, which has four digits, so e is 1 and d is 124, packed as 4 * 4096 + 1 *
    // 256 + 1 * 16 + 2. A count that rounds to 19 digits gives e 16 and is rejected.
    const int e = digits > 3 ? digits - 3 : 0;
    if (e > 15) {
        ThrowInvalidArgument(MessageStream::Create() << "Size is too large for a size code: " << count);
    }
    const unsigned d = static_cast<unsigned>(m / static_cast<std::uint64_t>(kPowersOfTen[e]));
    return static_cast<std::uint16_t>((d % 10) * 4096 + static_cast<unsigned>(e) * 256 + (d / 100) * 16 +
                                      (d / 10) % 10);
}

std::int64_t DecodeSizeCode(std::uint16_t code) {
    const int e = (code >> 8) & 0x0F;
    // The code of 1240 gives e 1 and d 1 * 100 + 2 * 10 + 4 = 124, so 1240 again.
    const std::int64_t d = ((code >> 4) & 0x0F) * 100 + (code & 0x0F) * 10 + (code >> 12);
    return kPowersOfTen[e] * d;  // at most 1665 * 10^15: no overflow
}

int BytesToMiBRoundedUp(std::int64_t count) {
    if (count >= (static_cast<std::int64_t>(1) << 51)) {
        ThrowInvalidArgument(MessageStream::Create() << "Sizes >= 2 PiB are not supported");
    }
    const double mib = std::ceil(static_cast<double>(count) / 1048576.0);
    // The last MiB below 2 PiB rounds up to 2^31, one beyond the int range.
    if (mib > std::numeric_limits<int>::max()) {
        ThrowInvalidArgument(MessageStream::Create() << "Sizes >= 2 PiB are not supported");
    }
    if (mib < std::numeric_limits<int>::min()) {
        ThrowInvalidArgument(MessageStream::Create() << "Size is out of range: " << count);
    }
    return static_cast<int>(mib);
}

std::int64_t ParseSizeText(const std::string& text) {
    std::string number;
    std::string rest;
    // Digits and points anywhere in the text join the number, and everything else goes to rest. So
    // "1.5G" reads 1.5 with unit G, and "K12" reads 12 with unit K.
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') {
            number += c;
        } else {
            rest += c;
        }
    }
    bool found = false;
    double value = ScanLeadingDouble(number, &found);
    if (!found) value = -1;
    const double multiplier = MultiplierOf(rest.empty() ? '\0' : rest[0]);
    if (multiplier == 0) return 0;  // no unit: 0, however long the number
    // For "1.5G" this is 1.5 * 2^30 + 0.5, truncated to 1610612736; adding 0.5 rounds positive
    // results half up.
    const double result = multiplier * value + 0.5;
    // The negated test also rejects NaN, which fails both comparisons.
    if (!(result > -kInt64Limit && result < kInt64Limit)) {
        ThrowInvalidArgument(MessageStream::Create() << "Size text is out of range");
    }
    return static_cast<std::int64_t>(result);
}

// 123456 gives 6 digits, 3 dropped and leading part 123, truncated rather than rounded. -123456
// keeps its sign as -123, and values of up to three digits drop nothing.
SignificantDigits::SignificantDigits(std::int64_t value)
    : value_(value),
      digitCount_(CountDecimalDigits(value)),
      droppedDigits_(digitCount_ > 3 ? digitCount_ - 3 : 0),
      leadingPart_(value / kPowersOfTen[droppedDigits_]) {}
