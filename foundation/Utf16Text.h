#pragma once
// UTF-8 <-> UTF-16.
//
// Text inside the system is UTF-8 in std::string. The UTF-16 side is
// std::u16string: on Linux wchar_t is 32 bits wide, so std::wstring would not
// hold UTF-16 code units. Ill-formed input never fails a conversion; each
// maximal ill-formed subsequence becomes one U+FFFD, as the system's own
// UTF-8 code page conversion does.
//
// Pure functions; any thread may call them.

#include <string>

std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
