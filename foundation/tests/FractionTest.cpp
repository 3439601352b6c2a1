/*
 * Checks integer fractions: construction, truncation, greatest common divisor, reduction, division
 * and conversion to milliseconds. A zero denominator and results too large for int are rejected as
 * invalid arguments, while intermediate products may go beyond int as long as the result fits.
 */
#include "foundation/Fraction.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/Exception.h"
#include "testsupport/ExpectThrows.h"

namespace {

using testsupport::ExpectInvalidArgument;

const char kZeroDenominator[] = "Unable to create fraction with zero denominator";

TEST(FractionTest, ConstructionAndTruncation) {
    // ToInt divides numerator by denominator with truncation.
    EXPECT_EQ(1, Fraction(3, 2).ToInt());
    EXPECT_EQ(-1, Fraction(-3, 2).ToInt());  // towards zero
    EXPECT_EQ(0, Fraction(0, 7).ToInt());
    EXPECT_EQ(1, MillisecondFraction.GetNumerator());
    EXPECT_EQ(1000, MillisecondFraction.GetDenominator());

    ExpectInvalidArgument([] { Fraction(1, 0); }, kZeroDenominator, "zero denominator");
    // INT_MIN / -1 would be 2^31, one beyond INT_MAX, so it is rejected.
    ExpectInvalidArgument([] { Fraction(INT_MIN, -1).ToInt(); }, nullptr, "INT_MIN / -1");
}

TEST(FractionTest, GreatestCommonDivisor) {
    struct Case {
        int a, b;
        std::int64_t gcd;
    };
    // The gcd is never negative and comes back as 64 bits because |INT_MIN| = 2147483648 does not
    // fit in int; gcd(x, 0) is |x| and gcd(0, 0) is 0.
    const Case cases[] = {
        {0, 0, 0},   {0, 5, 5},      {7, 0, 7},        {-12, 18, 6},    {12, -18, 6},
        {17, 5, 1},  {48, 180, 12},  {1024, 96, 32},   {INT_MIN, 0, 2147483648LL},
        {INT_MIN, INT_MIN, 2147483648LL},              {INT_MAX, INT_MIN, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.gcd, FractionGcd(c.a, c.b)) << c.a << ", " << c.b;

    int numerator = 48, denominator = -180;
    ReduceFraction(numerator, denominator);
    EXPECT_EQ(4, numerator);
    EXPECT_EQ(-15, denominator);
    // Both INT_MIN values divide by their gcd 2147483648 to -1 / -1; as with 48 / -180 giving 4 /
    // -15, the signs stay where they were.
    numerator = INT_MIN;
    denominator = INT_MIN;
    ReduceFraction(numerator, denominator);
    EXPECT_EQ(-1, numerator);
    EXPECT_EQ(-1, denominator);
    numerator = 0;
    denominator = 0;
    ReduceFraction(numerator, denominator);  // nothing to divide by
    EXPECT_EQ(0, numerator);
}

TEST(FractionTest, DivisionAndMilliseconds) {
    // 1/2 divided by 3/4 is 1 * 4 over 2 * 3, 4/6, reduced to 2/3.
    const Fraction quotient = DivideFractions(Fraction(1, 2), Fraction(3, 4));
    EXPECT_EQ(2, quotient.GetNumerator());
    EXPECT_EQ(3, quotient.GetDenominator());

    EXPECT_EQ(1500, ToMilliseconds(Fraction(3, 2)));
    // 1/3 of a second is 333.3 ms, cut to 333; -1/4 gives -250.
    EXPECT_EQ(333, ToMilliseconds(Fraction(1, 3)));
    EXPECT_EQ(-250, ToMilliseconds(Fraction(-1, 4)));
    // The cross products exceed int but the reduced result fits.
    EXPECT_EQ(2000000000, ToMilliseconds(Fraction(2000000, 1)));
    const Fraction large = DivideFractions(Fraction(INT_MAX, 1), Fraction(INT_MAX, 1));
    EXPECT_EQ(1, large.GetNumerator());
    EXPECT_EQ(1, large.GetDenominator());

    ExpectInvalidArgument([] { DivideFractions(Fraction(1, 2), Fraction(0, 5)); }, kZeroDenominator, "by zero");
    // 3000000 seconds are 3 * 10^9 ms, beyond INT_MAX of 2147483647.
    ExpectInvalidArgument([] { ToMilliseconds(Fraction(3000000, 1)); }, nullptr, "beyond int");
}

}  // namespace
