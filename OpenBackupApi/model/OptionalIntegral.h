#pragma once
// An integer or enumeration field that may be "unspecified": the value is
// held next to a reserved value that means no value was given.
//
// Reading an unspecified value is allowed but suspicious: each read
// conversion (to a constant value, or to a modifiable reference) first writes
// "Integral type assertion failed: " and the reason as one Debug line to the
// process log, then returns the reserved value all the same. Reading never
// throws. A default-constructed OptionalIntegral is unspecified.
//
// No locks; the log line goes through the process-wide logger, which
// serialises its writers.

#include <cstdint>

enum class IntegralKind { Integer, Enumeration };

namespace optional_integral_detail {
// Writes the Debug line for a read of an unspecified value.
void LogUnspecifiedRead(IntegralKind kind, bool constantRead);
}  // namespace optional_integral_detail

template <typename T, T kUnspecified, IntegralKind kKind = IntegralKind::Integer>
class OptionalIntegral {
public:
    OptionalIntegral() : value_(kUnspecified) {}
    OptionalIntegral(T value) : value_(value) {}  // NOLINT: a value converts implicitly
    OptionalIntegral& operator=(T value) {
        value_ = value;
        return *this;
    }

    bool IsUnspecified() const { return value_ == kUnspecified; }

    operator T() const {
        if (IsUnspecified()) optional_integral_detail::LogUnspecifiedRead(kKind, true);
        return value_;
    }
    operator T&() {
        if (IsUnspecified()) optional_integral_detail::LogUnspecifiedRead(kKind, false);
        return value_;
    }

private:
    T value_;
};

// The variants in use.
using OptionalId = OptionalIntegral<std::int32_t, 0>;          // 0 means unspecified
using OptionalInt32 = OptionalIntegral<std::int32_t, -1>;
using OptionalInt64 = OptionalIntegral<std::int64_t, -1>;
using OptionalEnumeration = OptionalIntegral<std::int32_t, -1, IntegralKind::Enumeration>;

namespace BackupApi {
using ::IntegralKind;
using ::OptionalEnumeration;
using ::OptionalId;
using ::OptionalInt32;
using ::OptionalInt64;
using ::OptionalIntegral;
}  // namespace BackupApi
