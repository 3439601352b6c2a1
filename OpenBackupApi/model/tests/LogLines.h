#pragma once
// Reads back the lines that the process-wide logger wrote while a LogCapture
// was active: the text of each line at one level, in order.

#include "foundation/tests/helpers/LogCapture.h"

#include <string>
#include <vector>

namespace modeltest {

// Each log line is "[date time] [L] [thread] text"; this returns the texts of
// the lines whose level letter is `letter`.
inline std::vector<std::string> LogTextsAt(const LogCapture& log, char letter) {
    const std::string all = log.Text();
    const std::string levelMark = std::string("] [") + letter + "] [";
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        const std::size_t mark = line.find(levelMark);
        if (mark == std::string::npos) continue;
        const std::size_t text = line.find("] ", mark + levelMark.size());
        if (text != std::string::npos) texts.push_back(line.substr(text + 2));
    }
    return texts;
}

}  // namespace modeltest
