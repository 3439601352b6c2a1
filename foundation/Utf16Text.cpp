/*
 * Converts between UTF-8 and UTF-16 in one pass each, decoding code points and re-encoding them
 * through the two Append helpers. Utf8ToWide checks each sequence byte by byte and turns
 * ill-formed parts into U+FFFD. WideToUtf8 joins surrogate pairs and replaces lone surrogates. No
 * state is shared between calls.
 */
#include "foundation/Utf16Text.h"

namespace {

const char16_t kReplacement = 0xFFFD;

// Encodes one code point as 1 to 4 bytes, chosen by its range; e.g. U+20AC gives E2 82 AC.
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

// Code points above U+FFFF become a surrogate pair; e.g. U+1F600 minus 0x10000 is 0xF600, which
// gives D83D DE00.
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
    // Each UTF-8 byte yields at most one UTF-16 unit, so the byte count bounds the result.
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
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // Bytes 80-C1 and F5-FF cannot start a sequence, so each becomes its own U+FFFD.
            out += kReplacement;
            ++i;
            continue;
        }
        // Consume continuation bytes while they fit; a maximal ill-formed
        // subpart becomes one replacement character.
        std::size_t used = 1;
        bool complete = true;
        for (; used < length; ++used) {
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
        // On failure only the bytes checked so far are skipped: E0 80 gives two U+FFFD, since 80
        // is below E0's lower bound A0 and is then read again as a stray byte.
        i += used;
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    // The reservation is only a start; multi-byte characters grow the string further.
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // E.g. D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
