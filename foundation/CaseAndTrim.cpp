/*
 * Small text helpers: trimming at both ends, splitting at a first separator, shortening from the
 * middle, turning line breaks into blanks, and ASCII upper-casing, which CompareNoCase builds on.
 */
#include "foundation/CaseAndTrim.h"

#include <algorithm>
#include <climits>
#include <locale>

// Trimming, splitting, shortening ---------------------------------------------

std::string Trim(const std::string& text, const std::string& characters) {
    // An empty `characters` leaves any text unchanged. A text made only of those characters gives
    // the empty text.
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

bool SplitKeyValue(const std::string& text, std::string& key, std::string& value) {
    const std::size_t pos = text.find('=');
    if (pos == std::string::npos) {
        key = text;
        return false;
    }
    key = text.substr(0, pos);
    value = text.substr(pos + 1);
    return true;
}

bool SplitAt(const std::string& text, char separator, std::string& left, std::string& right) {
    const std::size_t pos = text.find(separator);
    if (pos == std::string::npos) {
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
    // A maximum of 10 gives k 3, so a longer text becomes 3 + 2 + 3 = 8 characters, below the
    // maximum. A maximum of 5 gives k 0 and just "..".
    const std::size_t k = maximum / 2 - 2;
    return text.substr(0, k) + ".." + text.substr(text.size() - k);
}

std::string SingleLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Case ------------------------------------------------------------------------

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c & ~0x20) : c; }

void ToUpperAscii(std::string& text) {
    for (char& c : text) c = ToUpperAscii(c);
}

int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        // Bytes are compared unsigned, so bytes from 0x80 up sort after every ASCII character.
        // Comparing "abc" with "ABCDE" gives -2.
        const unsigned char ca = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() >= b.size()) {
        const std::size_t d = a.size() - b.size();
        return d > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(d);
    }
    const std::size_t d = b.size() - a.size();
    return d > static_cast<std::size_t>(INT_MAX) ? INT_MIN : -static_cast<int>(d);
}

bool EqualsNoCase(char a, char b) {
    // The classic locale's toupper maps only 'a'..'z', matching ToUpperAscii; other bytes compare
    // as they are.
    const std::locale& classic = std::locale::classic();
    return std::toupper(a, classic) == std::toupper(b, classic);
}
