/*
 * Converts bytes to and from base64 and upper-case hexadecimal text, using lookup tables built
 * once during static initialization that map every byte value either to its digit value or to a
 * marker meaning "not in the alphabet". Encoding walks the input in fixed groups: three bytes
 * become four characters, and one byte becomes two digits. Base64 decoding first checks the text
 * with IsBase64 and returns malformed text unchanged, while hex decoding accepts any text. Two
 * byte helpers reorder character pairs and copy a buffer cut down to a multiple of eight bytes.
 */
#include "foundation/Base64Hex.h"

#include <array>
#include <cstring>

namespace {

// Digit values of every byte: 0-15 for hexadecimal digits, -1 otherwise.
const std::array<int, 256> kHexDigitValues = [] {
    std::array<int, 256> table{};
    // Filling with -1 first leaves only the 22 digit characters with a value; every other byte
    // stays marked as a non-digit.
    table.fill(-1);
    for (int i = 0; i < 10; ++i) table['0' + i] = i;
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = 10 + i;
        table['a' + i] = 10 + i;
    }
    return table;
}();

const char kHexDigits[] = "0123456789ABCDEF";

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char kNotBase64 = 255;

// The inverse of the base64 alphabet; 255 for every other byte, "=" included.
const std::array<unsigned char, 256> kBase64Values = [] {
    std::array<unsigned char, 256> table{};
    table.fill(kNotBase64);
    // The cast matters where char is signed; the alphabet is all ASCII, so each index stays below
    // 128.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    return table;
}();

bool IsBase64Char(char c) { return kBase64Values[static_cast<unsigned char>(c)] != kNotBase64; }

}  // namespace

// Base64 -----------------------------------------------------------------------

std::string Base64Encode(const std::string& bytes) {
    std::string out;
    // Room for padded output: 4 input bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Testing i + 3 <= n rather than i < n - 3 keeps n below 3 from wrapping around the unsigned
    // subtraction.
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned b2 = static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[b0 >> 2];
        out += kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out += kBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
        out += kBase64Alphabet[b2 & 0x3F];
    }
    // One leftover byte has 8 bits, which fill two characters, so "==" follows; "M" (0x4D) gives
    // 19 then 16, which encode as "TQ==".
    if (n - i == 1) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        out += kBase64Alphabet[b0 >> 2];
        out += kBase64Alphabet[(b0 & 0x03) << 4];
        out += "==";
    } else if (n - i == 2) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = static_cast<unsigned char>(bytes[i + 1]);
        out += kBase64Alphabet[b0 >> 2];
        out += kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out += kBase64Alphabet[(b1 & 0x0F) << 2];
        out += '=';
    }
    return out;
}

bool IsBase64(const std::string& text) {
    // Groups of four alphabet characters; only the last group may end in
    // "==" (two characters before it) or "=" (three before it).
    const std::size_t n = text.size();
    if (n % 4 != 0) return false;
    for (std::size_t group = 0; group < n; group += 4) {
        const bool last = group + 4 == n;
        // The first two places of a group never accept "=", so "==xx" and "=xxx" fail here.
        if (!IsBase64Char(text[group]) || !IsBase64Char(text[group + 1])) return false;
        const char c2 = text[group + 2];
        const char c3 = text[group + 3];
        if (IsBase64Char(c2) && IsBase64Char(c3)) continue;
        if (!last) return false;
        // A letter after "=" ("x=x" in the last two places) matches neither case and is rejected.
        const bool onePad = IsBase64Char(c2) && c3 == '=';
        const bool twoPads = c2 == '=' && c3 == '=';
        if (!onePad && !twoPads) return false;
    }
    return true;
}

std::string Base64Decode(const std::string& text) {
    // Past this check, "=" can appear only in the final group, in its last one or two places.
    if (!IsBase64(text)) return text;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group + 4 <= text.size(); group += 4) {
        const unsigned b0 = kBase64Values[static_cast<unsigned char>(text[group])];
        const unsigned b1 = kBase64Values[static_cast<unsigned char>(text[group + 1])];
        const unsigned b2 = kBase64Values[static_cast<unsigned char>(text[group + 2])];
        const unsigned b3 = kBase64Values[static_cast<unsigned char>(text[group + 3])];
        if (b0 == kNotBase64 || b1 == kNotBase64) break;
        // The & 0xFF drops the bits that the shifts push above bit 7.
        out += static_cast<char>(((b0 << 2) | (b1 >> 4)) & 0xFF);
        // "=" maps to kNotBase64, so padding adds no byte; for "TQ==" only (19 << 2) | (16 >> 4) =
        // 77 = 0x4D comes out.
        if (b2 != kNotBase64) out += static_cast<char>(((b1 << 4) | (b2 >> 2)) & 0xFF);
        if (b3 != kNotBase64) out += static_cast<char>(((b2 << 6) | b3) & 0xFF);
    }
    return out;
}

// Hexadecimal ----------------------------------------------------------------

std::string HexEncode(const void* data, std::size_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string HexEncode(const std::string& bytes) { return HexEncode(bytes.data(), bytes.size()); }

std::string HexDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = kHexDigitValues[static_cast<unsigned char>(text[i])];
        const int low = kHexDigitValues[static_cast<unsigned char>(text[i + 1])];
        // A non-digit counts as -1; the byte is the sum modulo 256.
        out += static_cast<char>(static_cast<unsigned>(high * 16 + low) & 0xFFu);
    }
    return out;
}

std::size_t HexDecodeInto(const std::string& text, void* destination) {
    const std::string bytes = HexDecode(text);
    // When text has fewer than two characters, the copy is skipped, so the destination is not
    // touched at all.
    if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
    return bytes.size();
}

// Byte helpers -----------------------------------------------------------------

std::string ReverseCharPairs(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The loop stops once fewer than two characters remain, so end - 2 never wraps; "abcde" yields
    // "debc" and drops "a".
    for (std::size_t end = text.size(); end >= 2; end -= 2) out.append(text, end - 2, 2);
    return out;
}

std::string StringFromCodes(const void* buffer, std::size_t byteCount) {
    // The length rounds down to whole groups of eight bytes: a byteCount of 13 copies 8 bytes.
    return std::string(static_cast<const char*>(buffer), byteCount / 8 * 8);
}
