#pragma once
// Trimming, splitting and shortening texts, one-line texts, and ASCII case
// handling.
//
// Pure functions; any thread may call them. None of them fails.

#include <cstddef>
#include <string>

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
// The text with every CR and LF turned into a blank, so that a text from
// outside (a service's error, a name it reports) can neither end a line of a
// log or text file early nor add lines of its own. Nothing else changes.
std::string SingleLine(std::string text);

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
