#pragma once
// A text from outside (the backup service, an error it caused) made fit for
// one line of a file: every CR and LF becomes a blank, so the text can
// neither end the line early nor add lines of its own.

#include <algorithm>
#include <string>

inline std::string SingleLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}
