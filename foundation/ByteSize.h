#pragma once
// Byte counts as short texts ("4.77 MB"), rounding to three significant
// digits, size texts read back into counts, 16-bit size codes (three digits
// and a power of ten) and whole mebibytes.
//
// Every operation that would leave its tables or the 64-bit range raises
// InvalidArgumentException (code 105) instead.

#include <cstdint>
#include <string>

// The count in powers of 1024 with at most three significant figures and a
// unit letter (B K M G T P E Z Y), starting from the unit `firstUnit` (0-8):
// 1536 with unit 0 gives "1.50K", 1000 gives "1000B", 1001 gives "0.98K".
// Negative counts are formatted with their sign.
std::string FormatSizeWithUnit(std::int64_t count, int firstUnit);

// FormatSizeWithUnit with a "B" after the unit letter and a blank before it:
// "512 B", "0.98 KB", "4.77 MB".
std::string FormatByteSize(std::int64_t count, int firstUnit = 0);

// FormatByteSize of RoundToThreeDigits(count), from unit 0.
std::string FormatRoundedByteSize(std::int64_t count);

// The count rounded half up at its third significant decimal digit, the
// digits after it set to 0 (1235 -> 1240). Counts of up to three digits are
// returned unchanged; negative counts are rejected.
std::int64_t RoundToThreeDigits(std::int64_t count);

// Number of decimal digits of the value's magnitude (0 for 0).
int CountDecimalDigits(std::int64_t value);
// 10 to the power n, for n in 0..18.
std::int64_t PowerOfTen(int n);

// A count as d * 10^e with d in 0..999 and e in 0..15, packed as
//   bits 12-15: units digit of d   bits 8-11: e
//   bits  4-7: hundreds digit of d bits 0-3: tens digit of d
// The count is first rounded to three significant digits. Negative counts
// and counts that round to 10^18 or more have no code and are rejected.
std::uint16_t EncodeSizeCode(std::int64_t count);
std::int64_t DecodeSizeCode(std::uint16_t code);

// The count divided by 1 MiB, rounded up. Counts whose result does not fit
// an int (from 2 PiB less one MiB upwards) are rejected.
int BytesToMiBRoundedUp(std::int64_t count);

// Reads a size text such as "1.5G": the digits and points of the text form
// the number (-1 when none can be read), the first other character is the
// unit (B K M G T P E, upper case only; any other character, a blank
// included, counts as 0). The result is unit * number rounded half up.
// A result beyond the 64-bit range is rejected.
std::int64_t ParseSizeText(const std::string& text);

// A value split into its three leading significant digits and the number of
// digits after them.
class SignificantDigits {
public:
    explicit SignificantDigits(std::int64_t value);

    std::int64_t GetValue() const { return value_; }
    int GetDigitCount() const { return digitCount_; }
    // Digits beyond the third (0 for values of up to three digits).
    int GetDroppedDigits() const { return droppedDigits_; }
    // The value divided by 10 to the power of the dropped digits.
    std::int64_t GetLeadingPart() const { return leadingPart_; }

private:
    std::int64_t value_;
    int digitCount_;
    int droppedDigits_;
    std::int64_t leadingPart_;
};
