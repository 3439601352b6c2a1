/*
 * Implements the shared text conversions: UTF-8/UTF-16 transcoding, base64 and hexadecimal codecs,
 * number parsing and formatting, trimming and splitting, ASCII case and byte helpers. Lookup
 * tables built once at static initialization drive the codecs. Number conversions pin the classic
 * "C" conventions through a cached locale_t or an imbued stream, so the process locale does not
 * change how digits or decimal points are read. No state is kept between calls besides these
 * read-only tables and the cached locale.
 */
#include "foundation/TextConversion.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

#include <locale.h>

namespace {

// Digit values of every byte: 0-15 for hexadecimal digits, -1 otherwise.
const std::array<int, 256> kHexDigitValues = [] {
    // Filled with -1 first, so every byte outside 0-9, A-F and a-f reads as not a digit.
    std::array<int, 256> table{};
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
    // Indexing by unsigned char keeps bytes above 127 from giving a negative index; e.g. 'A' maps
    // to 0 and '/' to 63.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    return table;
}();

bool IsBase64Char(char c) { return kBase64Values[static_cast<unsigned char>(c)] != kNotBase64; }

// The "C" locale for the C library's conversions, whatever setlocale says.
locale_t ClassicCLocale() {
    // Made once, on the first call, and kept for the process; the _l functions below take it, so a
    // setlocale elsewhere cannot change their decimal point.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

const char16_t kReplacement = 0xFFFD;

// The caller passes a code point up to U+10FFFF; e.g. U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// E.g. U+10000 becomes D800 DC00; values up to U+FFFF pass as one unit.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace

// UTF-8 and UTF-16 -----------------------------------------------------------

std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte, which
        // rules out overlong forms, surrogates and values above U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        char32_t cp = 0;
        // C0 and C1 are left out because they could only start overlong two-byte forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            // E0 needs A0 or more (no overlong three-byte form); ED allows at most 9F (no
            // surrogates D800-DFFF).
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            // F0 needs 90 or more (no overlong four-byte form); F4 allows at most 8F (nothing
            // above U+10FFFF).
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        // Consume continuation bytes while they fit; a maximal ill-formed
        // subpart becomes one replacement character.
        std::size_t used = 1;
        bool complete = true;
        for (; used < length; ++used) {
            // Text that ends mid-sequence gives one U+FFFD for all the bytes read so far.
            if (i + used >= n) {
                complete = false;
                break;
            }
            const unsigned char c = static_cast<unsigned char>(text[i + used]);
            const unsigned char lo = used == 1 ? low : 0x80;
            const unsigned char hi = used == 1 ? high : 0xBF;
            if (c < lo || c > hi) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (complete) {
            AppendUtf16(out, cp);
        } else {
            out += kReplacement;
        }
        // used counts only the bytes that fitted, so a bad byte starts the next round: F0 90 41
        // gives U+FFFD and then 'A'.
        i += used;
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // Only a high surrogate followed by a low one forms a pair; e.g. D801 DC37 gives U+10437,
        // written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, kReplacement);  // unpaired surrogate
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// Base64 -----------------------------------------------------------------------

std::string Base64Encode(const std::string& bytes) {
    std::string out;
    // Every three bytes give four characters, with a final partial group rounded up: 4 bytes
    // reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned b2 = static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[b0 >> 2];
        out += kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out += kBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
        out += kBase64Alphabet[b2 & 0x3F];
    }
    // Leftover bytes are zero-filled into the last group and padded: "Ma" gives "TWE=", and "M"
    // gives "TQ==".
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
    // The empty text passes, because it has no groups to reject.
    if (n % 4 != 0) return false;
    for (std::size_t group = 0; group < n; group += 4) {
        const bool last = group + 4 == n;
        if (!IsBase64Char(text[group]) || !IsBase64Char(text[group + 1])) return false;
        const char c2 = text[group + 2];
        const char c3 = text[group + 3];
        if (IsBase64Char(c2) && IsBase64Char(c3)) continue;
        if (!last) return false;
        // A pad in third place needs a pad in fourth place too; "AB=C" fails.
        const bool onePad = IsBase64Char(c2) && c3 == '=';
        const bool twoPads = c2 == '=' && c3 == '=';
        if (!onePad && !twoPads) return false;
    }
    return true;
}

std::string Base64Decode(const std::string& text) {
    // Text that is not well-formed base64 is returned unchanged.
    if (!IsBase64(text)) return text;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group + 4 <= text.size(); group += 4) {
        const unsigned b0 = kBase64Values[static_cast<unsigned char>(text[group])];
        const unsigned b1 = kBase64Values[static_cast<unsigned char>(text[group + 1])];
        const unsigned b2 = kBase64Values[static_cast<unsigned char>(text[group + 2])];
        const unsigned b3 = kBase64Values[static_cast<unsigned char>(text[group + 3])];
        if (b0 == kNotBase64 || b1 == kNotBase64) break;
        out += static_cast<char>(((b0 << 2) | (b1 >> 4)) & 0xFF);
        // '=' maps to 255, so each pad drops one output byte; e.g. "TWE=" gives 'M' (19<<2 | 22>>4
        // = 77) and 'a', and no third byte.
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
        // High nibble first, in upper-case digits: byte 0x3F gives "3F".
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string HexEncode(const std::string& bytes) { return HexEncode(bytes.data(), bytes.size()); }

std::string HexDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    // An odd last character is ignored: "4A5" gives one byte, 'J'.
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
    // destination must hold at least text.size() / 2 bytes; nothing is written when the result is
    // empty.
    if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
    return bytes.size();
}

std::uint32_t ParseHexNumber(const std::string& text) {
    std::istringstream in(text);
    // The classic locale keeps the read free of local conventions; e.g. "1F" gives 31, and reading
    // stops at the first character that is not a hexadecimal digit.
    in.imbue(std::locale::classic());
    std::uint32_t value = 0;
    in >> std::hex >> value;  // 0 when nothing was read, the limit on overflow
    return value;
}

// Trimming, splitting, shortening ---------------------------------------------

std::string Trim(const std::string& text, const std::string& characters) {
    const std::size_t first = text.find_first_not_of(characters);
    // A text made only of the trimmed characters, or an empty text, gives the empty text.
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(characters);
    // E.g. Trim("  ab ", " ") finds first 2 and last 3, and returns "ab".
    return text.substr(first, last - first + 1);
}

bool SplitKeyValue(const std::string& text, std::string& key, std::string& value) {
    const std::size_t pos = text.find('=');
    if (pos == std::string::npos) {
        // Without '=', only key is set; value keeps what it held before.
        key = text;
        return false;
    }
    // Splits at the first '=': "a=b=c" gives key "a" and value "b=c".
    key = text.substr(0, pos);
    value = text.substr(pos + 1);
    return true;
}

bool SplitAt(const std::string& text, char separator, std::string& left, std::string& right) {
    const std::size_t pos = text.find(separator);
    if (pos == std::string::npos) {
        // Without the separator, both outputs get the whole text, and the result is still true.
        left = text;
        right = text;
        return true;
    }
    left = text.substr(0, pos);
    right = text.substr(pos + 1);
    return true;
}

std::string ShortenMiddle(const std::string& text, std::size_t maximum) {
    if (text.size() <= maximum || maximum <= 4) return text;
    // Keeps maximum/2 - 2 characters at each end around "..": a 20-character text with maximum 10
    // keeps 3 + 2 + 3 = 8 characters. The guard above returns the text whole for maximums of 4 or
    // less, which keeps this subtraction from wrapping.
    const std::size_t k = maximum / 2 - 2;
    return text.substr(0, k) + ".." + text.substr(text.size() - k);
}

// Case ------------------------------------------------------------------------

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c & ~0x20) : c; }

void ToUpperAscii(std::string& text) {
    for (char& c : text) c = ToUpperAscii(c);
}

int CompareNoCase(const std::string& a, const std::string& b) {
    // Bytes compare as unsigned after upper-casing ASCII letters only, so 'a' equals 'A' while
    // other bytes compare as they are.
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ca = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When the common part is equal, the result is the length difference: "ab" against "ABCD"
    // gives -2, clamped to the int range.
    if (a.size() >= b.size()) {
        const std::size_t d = a.size() - b.size();
        return d > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(d);
    }
    const std::size_t d = b.size() - a.size();
    return d > static_cast<std::size_t>(INT_MAX) ? INT_MIN : -static_cast<int>(d);
}

bool EqualsNoCase(char a, char b) {
    // The classic locale's toupper folds only ASCII letters, matching ToUpperAscii.
    const std::locale& classic = std::locale::classic();
    return std::toupper(a, classic) == std::toupper(b, classic);
}

// Numbers and text -------------------------------------------------------------

int StringToInt(const std::string& text) {
    // Under the "C" locale, strtol_l reads leading blanks, a sign and digits, and stops at the
    // first other character; no digits give 0. The long result is then clamped, so "3000000000"
    // gives INT_MAX where long is wider than int.
    const long value = strtol_l(text.c_str(), nullptr, 10, ClassicCLocale());
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The decimal point is always '.', whatever the process locale.
double StringToDouble(const std::string& text) { return strtod_l(text.c_str(), nullptr, ClassicCLocale()); }

std::int64_t StringToInt64(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Text that does not start with a number gives 0; out-of-range values give the type's limit.
    std::int64_t value = 0;
    in >> value;
    return value;
}

std::uint64_t StringToUInt64(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::uint64_t value = 0;
    in >> value;
    return value;
}

std::string Int64ToString(std::int64_t value) { return std::to_string(value); }

std::string IntToString(int value) { return std::to_string(value); }

std::string FormatDouble(double value, int digits, bool classic) {
    std::ostringstream out;
    // Without classic, the stream's global locale decides the decimal point and grouping;
    // FormatDouble(2.5, 2, true) gives "2.50".
    if (classic) out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

// Byte helpers -----------------------------------------------------------------

std::string ReverseCharPairs(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Takes two-character pairs from the end: "A1B2C3" gives "C3B2A1". The condition end >= 2
    // stops the loop before the unsigned index could wrap.
    for (std::size_t end = text.size(); end >= 2; end -= 2) out.append(text, end - 2, 2);
    return out;
}

std::string StringFromCodes(const void* buffer, std::size_t byteCount) {
    // Rounds byteCount down to a multiple of 8: 13 bytes give an 8-byte string.
    return std::string(static_cast<const char*>(buffer), byteCount / 8 * 8);
}
