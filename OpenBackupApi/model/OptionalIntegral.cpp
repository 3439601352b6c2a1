/*
 * Writes the Debug log line for a read of an unspecified OptionalIntegral, choosing one of four
 * fixed reasons from the field's kind and the kind of conversion.
 */
#include "OpenBackupApi/model/OptionalIntegral.h"

#include "foundation/Logger.h"

namespace optional_integral_detail {

void LogUnspecifiedRead(IntegralKind kind, bool constantRead) {
    const char* reason = nullptr;
    // Every kind but Enumeration gets the integer wording; `constantRead` picks the const or
    // non-const variant.
    if (kind == IntegralKind::Enumeration) {
        reason = constantRead ? "Unspecified enumeration value used in const cast operation."
                              : "Unspecified enumeration value used in non-const cast operation.";
    } else {
        reason = constantRead ? "Unspecified integer value used in const cast operation."
                              : "Unspecified integer value used in non-const cast operation.";
    }
    MakeLogRecord(LogLevelDebug) << "Integral type assertion failed: " << reason;
}

}  // namespace optional_integral_detail
