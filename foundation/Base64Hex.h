#pragma once
// Byte codecs: base64 and hexadecimal text, and two helpers over raw bytes.
//
// Pure functions; any thread may call them. None of them fails.

#include <cstddef>
#include <string>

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

// Byte helpers -----------------------------------------------------------------

// The two-character groups of the text from the last to the first; for an
// odd length the first character is dropped ("abcdef" -> "efcdab").
std::string ReverseCharPairs(const std::string& text);
// The first (byteCount rounded down to a multiple of 8) bytes of the buffer.
std::string StringFromCodes(const void* buffer, std::size_t byteCount);
