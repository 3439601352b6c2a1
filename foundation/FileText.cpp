/*
 * Path and line-end text helpers that never touch the file system.
 */
#include "foundation/FileText.h"

std::string FolderOfPath(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ToCrLfLineEnds(const std::string& text) {
    std::string out;
    // Reserves room for roughly one added "\r" per eight characters.
    out.reserve(text.size() + text.size() / 8 + 2);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
