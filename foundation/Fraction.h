#pragma once
// A rational number of seconds, for durations that are not whole seconds.

#include <cstdint>

class Fraction {
public:
    // A denominator of 0 raises InvalidArgumentException (code 105)
    // "Unable to create fraction with zero denominator".
    Fraction(int numerator, int denominator);

    int GetNumerator() const { return numerator_; }
    int GetDenominator() const { return denominator_; }

    // numerator / denominator, truncated towards zero.
    int ToInt() const;

private:
    int numerator_;
    int denominator_;
};

// One millisecond: 1/1000 of a second.
extern const Fraction MillisecondFraction;

// Greatest common divisor of |a| and |b| (the other number when one is 0,
// 0 when both are). 64 bits wide: the magnitude of INT_MIN is 2^31.
std::int64_t FractionGcd(int a, int b);

// Divides both by their greatest common divisor when it is not 0.
void ReduceFraction(int& numerator, int& denominator);

// x / y, reduced. A y of 0 raises the zero-denominator error; a result that
// does not fit int parts raises InvalidArgumentException as well.
Fraction DivideFractions(const Fraction& x, const Fraction& y);

// x in milliseconds, truncated (3/2 gives 1500).
int ToMilliseconds(const Fraction& x);
