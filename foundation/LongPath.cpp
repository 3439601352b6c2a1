/*
 * Turns UTF-8 path text into wide long-path forms. LongPath classifies the text once in its
 * constructor by its prefix. GetWide builds the prefixed, backslash-only form on its first call
 * and caches it in a mutable member. ToLongWidePath is a separate rule with no state, which adds
 * the prefix only to drive or server roots written with forward slashes.
 */
#include "foundation/LongPath.h"

#include "foundation/Utf16Text.h"

#include <algorithm>

const char kLongPathPrefix[] = "\\\\?\\";
const char kObjectNamespacePrefix[] = "\\??\\";
const char kLongUncPathPrefix[] = "\\\\?\\UNC";
const char kNetworkPathStart[] = "\\\\";

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// True when the text starts with a root name ("X:" or "//server") that is
// directly followed by "/".
bool HasRootNameThenSlash(const std::string& text) {
    if (text.empty()) return false;
    bool letter = (text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z');
    if (text.size() >= 3 && letter && text[1] == ':') {
        return text[2] == '/';
    }
    if (text.size() >= 3 && text[0] == '/' && text[1] == '/' && text[2] != '/') {
        std::string::size_type slash = text.find('/', 2);
        return slash != std::string::npos;
    }
    return false;
}

}  // namespace

LongPath::LongPath(std::string path) : path_(std::move(path)) {
    // "\\?\" also begins with "\\", so it is tested before the network start; otherwise a long
    // path would take kind 1.
    if (StartsWith(path_, kLongPathPrefix)) {
        kind_ = 2;
    } else if (StartsWith(path_, kObjectNamespacePrefix)) {
        kind_ = 3;
    } else if (StartsWith(path_, kNetworkPathStart)) {
        kind_ = 1;
    } else {
        kind_ = 0;
    }
}

const std::u16string& LongPath::GetWide() const {
    // A non-empty cache is returned as it is, so the conversion runs once per object; an empty
    // path never fills the cache.
    if (path_.empty() || !wide_.empty()) return wide_;
    std::string text;
    switch (kind_) {
        case 2: text = path_; break;
        case 3: text = kLongPathPrefix + path_.substr(4); break;
        // Dropping one of the two leading backslashes keeps the other as a separator:
        // "\\srv\share" becomes "\\?\UNC\srv\share".
        case 1: text = kLongUncPathPrefix + path_.substr(1); break;
        default: text = kLongPathPrefix + path_; break;
    }
    // Kind 2 paths written with "/" are converted as well, since this runs for every kind.
    std::replace(text.begin(), text.end(), '/', '\\');
    wide_ = Utf8ToWide(text);
    return wide_;
}

std::u16string ToLongWidePath(const std::string& path) {
    std::u16string wide = Utf8ToWide(path);
    // The prefix is searched for anywhere in the text, not only at its start.
    if (path.find(kLongPathPrefix) == std::string::npos && HasRootNameThenSlash(path)) {
        return Utf8ToWide(kLongPathPrefix) + wide;
    }
    return wide;
}
