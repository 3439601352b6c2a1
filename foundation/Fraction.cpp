/*
 * Stores a fraction as two ints but computes in 64 bits. The gcd and reduction work on unsigned
 * magnitudes, and division forms cross products and reduces them before narrowing to int. A result
 * still out of int range raises InvalidArgumentException. ToMilliseconds combines division by one
 * thousandth with truncation.
 */
#include "foundation/Fraction.h"

#include <limits>

#include "foundation/Exception.h"

namespace {

[[noreturn]] void ThrowZeroDenominator() {
    ThrowInvalidArgument(MessageStream::Create() << "Unable to create fraction with zero denominator");
}

bool FitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Binary greatest common divisor of two magnitudes.
std::uint64_t BinaryGcd(std::uint64_t a, std::uint64_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    int shift = 0;
    // Strips the factors of two that both share, counting them in shift. For gcd(12, 18) both are
    // even once, giving 6 and 9 with shift 1; the odd steps then reach 3, returned as 3 << 1 = 6.
    while (((a | b) & 1u) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1u) == 0) a >>= 1;
    // Keeps a odd; each round makes b odd, orders the pair so a <= b and subtracts, which
    // preserves the gcd until b reaches 0.
    while (b != 0) {
        while ((b & 1u) == 0) b >>= 1;
        if (a > b) {
            const std::uint64_t t = a;
            a = b;
            b = t;
        }
        b -= a;
    }
    return a << shift;
}

std::uint64_t Magnitude(std::int64_t value) {
    // Negating in unsigned arithmetic gives the magnitude of the lowest value too, so INT_MIN
    // yields 2^31 without signed overflow.
    return value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

const Fraction MillisecondFraction(1, 1000);

Fraction::Fraction(int numerator, int denominator) : numerator_(numerator), denominator_(denominator) {
    if (denominator == 0) ThrowZeroDenominator();
}

int Fraction::ToInt() const {
    // In 64 bits: INT_MIN / -1 does not fit an int.
    const std::int64_t value = static_cast<std::int64_t>(numerator_) / denominator_;
    if (!FitsInt(value)) ThrowInvalidArgument(MessageStream::Create() << "Fraction value is out of range");
    return static_cast<int>(value);
}

std::int64_t FractionGcd(int a, int b) { return static_cast<std::int64_t>(BinaryGcd(Magnitude(a), Magnitude(b))); }

void ReduceFraction(int& numerator, int& denominator) {
    const std::int64_t gcd = FractionGcd(numerator, denominator);
    if (gcd == 0) return;
    // Dividing by a positive divisor never grows a magnitude, so both fit.
    numerator = static_cast<int>(numerator / gcd);
    denominator = static_cast<int>(denominator / gcd);
}

Fraction DivideFractions(const Fraction& x, const Fraction& y) {
    if (y.GetNumerator() == 0) ThrowZeroDenominator();
    // The cross products are formed in 64 bits and reduced there; only a
    // result that is still too large for int parts is an error.
    std::int64_t numerator = static_cast<std::int64_t>(x.GetNumerator()) * y.GetDenominator();
    // A product of two ints always fits 64 bits; signs stay as they come, so 1/2 divided by -3/4
    // gives 4/-6, reduced to 2/-3.
    std::int64_t denominator = static_cast<std::int64_t>(x.GetDenominator()) * y.GetNumerator();
    const std::uint64_t gcd = BinaryGcd(Magnitude(numerator), Magnitude(denominator));
    if (gcd != 0) {
        numerator /= static_cast<std::int64_t>(gcd);
        denominator /= static_cast<std::int64_t>(gcd);
    }
    if (!FitsInt(numerator) || !FitsInt(denominator)) {
        ThrowInvalidArgument(MessageStream::Create() << "Fraction is out of range");
    }
    return Fraction(static_cast<int>(numerator), static_cast<int>(denominator));
}

// x / (1/1000) is x*1000/1, so 7/3 becomes 7000/3, which ToInt truncates to 2333; a value beyond
// int range raises.
int ToMilliseconds(const Fraction& x) { return DivideFractions(x, MillisecondFraction).ToInt(); }
