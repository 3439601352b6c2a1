#pragma once
// Numbers to text and back, always in the classic ("C") conventions: decimal
// digits, a point as decimal separator, no digit grouping, whatever the
// process-wide locale is. The readers of integers are the rules of
// NumberScan.h under the names the rest of the system calls.
//
// Pure functions; any thread may call them. None of them fails.

#include <cstdint>
#include <string>

// Leading blanks, an optional sign and the leading digits; 0 when there are
// none. Values beyond the int range saturate (kLeadingInteger).
int StringToInt(const std::string& text);
// The leading number of the text; 0 when there is none.
double StringToDouble(const std::string& text);
// As stream extraction reads them (kLeadingInteger): 0 when nothing could be
// read, the limit on overflow; an unsigned read takes "-n" as its negation
// modulo 2^64.
std::int64_t StringToInt64(const std::string& text);
std::uint64_t StringToUInt64(const std::string& text);
// The text read as a hexadecimal number as stream extraction reads it
// (kLeadingHexInteger: leading blanks skipped, an optional "0x", reading
// stops at the first non-digit); 0 when nothing could be read.
std::uint32_t ParseHexNumber(const std::string& text);

std::string Int64ToString(std::int64_t value);
std::string IntToString(int value);
// Fixed notation with exactly `digits` decimals; `classic` picks the classic
// locale's point, otherwise the default locale of a new stream is used.
std::string FormatDouble(double value, int digits, bool classic);
