#pragma once
// Text conversions shared by the whole system: UTF-8 <-> UTF-16, base64 and
// hexadecimal codecs, trimming and splitting, ASCII case handling, and
// number <-> text conversions.
//
// Text inside the system is UTF-8 in std::string. The UTF-16 side is
// std::u16string: on Linux wchar_t is 32 bits wide, so std::wstring would not
// hold UTF-16 code units. Ill-formed input never fails a conversion; each
// maximal ill-formed subsequence becomes one U+FFFD, as the system's own
// UTF-8 code page conversion does.
//
// Number conversions always follow the classic ("C") conventions: decimal
// digits, a point as decimal separator, no digit grouping, whatever the
// process-wide locale is.

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-8 and UTF-16 -----------------------------------------------------------

std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);

// Base64 (standard alphabet, "=" padding, no line breaks) ---------------------

std::string Base64Encode(const std::string& bytes);
// True when the whole text is well-formed base64; the empty text is.
bool IsBase64(const std::string& text);
// The decoded bytes; a text that is not well-formed base64 comes back as it is.
std::string Base64Decode(const std::string& text);

// Hexadecimal ----------------------------------------------------------------

// Upper-case digits, two per byte, high nibble first.
std::string HexEncode(const std::string& bytes);
std::string HexEncode(const void* data, std::size_t length);
// Reads the text in pairs of digits. A character that is not a hexadecimal
// digit counts as -1 and still yields a byte ((high * 16 + low) mod 256);
// a final unpaired character is dropped. Never fails.
std::string HexDecode(const std::string& text);
// HexDecode, then copies the bytes to `destination`, which must have room
// for text.size() / 2 bytes. Returns the number of bytes written.
std::size_t HexDecodeInto(const std::string& text, void* destination);
// The text read as a hexadecimal number (leading blanks skipped, reading
// stops at the first non-digit); 0 when nothing could be read.
std::uint32_t ParseHexNumber(const std::string& text);

// Trimming, splitting, shortening ---------------------------------------------

// The text without the characters of `characters` at both ends.
std::string Trim(const std::string& text, const std::string& characters);
// Splits at the first "=". Without one, `key` becomes the whole text,
// `value` is left alone and the result is false.
bool SplitKeyValue(const std::string& text, std::string& key, std::string& value);
// Splits at the first `separator`; without one, both sides become the whole
// text. Always returns true.
bool SplitAt(const std::string& text, char separator, std::string& left, std::string& right);
// A text longer than `maximum` (and a maximum above 4) becomes its first k
// characters, "..", and its last k characters, with k = maximum / 2 - 2.
std::string ShortenMiddle(const std::string& text, std::size_t maximum);

// Case ------------------------------------------------------------------------

// 'a'..'z' become 'A'..'Z'; every other byte stays as it is.
char ToUpperAscii(char c);
void ToUpperAscii(std::string& text);
// Compares byte by byte after ToUpperAscii, as unsigned bytes: -1 or 1 at the
// first difference; when one text is a prefix of the other, the length of
// `a` minus the length of `b` (clamped to the int range).
int CompareNoCase(const std::string& a, const std::string& b);
// Equal after upper-casing in the classic locale.
bool EqualsNoCase(char a, char b);

// Numbers and text -------------------------------------------------------------

// Leading blanks, an optional sign and the leading digits; 0 when there are
// none. Values beyond the int range saturate.
int StringToInt(const std::string& text);
// The leading number of the text; 0 when there is none.
double StringToDouble(const std::string& text);
// Stream extraction: 0 when nothing could be read, the limit on overflow.
std::int64_t StringToInt64(const std::string& text);
std::uint64_t StringToUInt64(const std::string& text);
std::string Int64ToString(std::int64_t value);
std::string IntToString(int value);
// Fixed notation with exactly `digits` decimals; `classic` picks the classic
// locale's point, otherwise the default locale of a new stream is used.
std::string FormatDouble(double value, int digits, bool classic);

// Byte helpers -----------------------------------------------------------------

// The two-character groups of the text from the last to the first; for an
// odd length the first character is dropped ("abcdef" -> "efcdab").
std::string ReverseCharPairs(const std::string& text);
// The first (byteCount rounded down to a multiple of 8) bytes of the buffer.
std::string StringFromCodes(const void* buffer, std::size_t byteCount);
