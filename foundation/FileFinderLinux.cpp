/*
 * Lists the directory entries that match a wildcard, using opendir and readdir. The constructor
 * splits the pattern at its last slash into a folder and a mask. Next opens the folder on its
 * first call and keeps the DIR in a shared Search. It fills FindData from lstat of each matching
 * name.
 */
#include "foundation/FileFinder.h"

#include "foundation/Utf16Text.h"

#include <dirent.h>
#include <sys/stat.h>

// Owns the DIR handle and closes it when the last shared owner goes.
struct FileFinder::Search {
    DIR* directory = nullptr;
    ~Search() {
        if (directory != nullptr) closedir(directory);
    }
};

namespace {
// A search for "*.*" means every name, with a period or without.
std::string NormaliseMask(const std::string& mask) { return mask == "*.*" ? "*" : mask; }
}  // namespace

FileFinder::FileFinder(const std::string& pattern) {
    const size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) {
        folder_ = ".";
        mask_ = NormaliseMask(pattern);
    } else {
        // "/a" gives folder "/" with mask "a"; "dir/x*" gives "dir" with "x*".
        folder_ = slash == 0 ? "/" : pattern.substr(0, slash);
        mask_ = NormaliseMask(pattern.substr(slash + 1));
    }
}

FileFinder::FileFinder(const std::u16string& pattern) : FileFinder(WideToUtf8(pattern)) {}

FileFinder::~FileFinder() = default;

bool MatchesWildcard(const std::string& name, const std::string& mask) {
    // Iterative matching with one back-track point for the last "*".
    size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool FileFinder::Next(FindData& data) {
    if (ended_) return false;
    const bool starting = !search_;
    if (starting) {
        auto search = std::make_shared<Search>();
        search->directory = opendir(folder_.c_str());
        // ended_ stays false, so the next call tries to open the folder again.
        if (search->directory == nullptr) return false;
        search_ = search;
    }
    while (const dirent* entry = readdir(search_->directory)) {
        const std::string name = entry->d_name;
        if (!MatchesWildcard(name, mask_)) continue;
        // Clears the previous entry's fields.
        data = FindData();
        data.fileName = name;
        struct stat info {};
        // lstat, not stat, so a link is reported as a link and not as its target's type. If lstat
        // fails, the attributes come only from the name.
        if (lstat((folder_ + "/" + name).c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) data.attributes |= 0x10;
            if (S_ISLNK(info.st_mode)) data.attributes |= 0x400;
            if (S_ISREG(info.st_mode)) data.fileSize = static_cast<uint64_t>(info.st_size);
        }
        if (name[0] == '.' && name != "." && name != "..") data.attributes |= 0x2;
        if (data.attributes == 0) data.attributes = 0x80;
        return true;
    }
    // A search that matched nothing is dropped so that it can start afresh; one that returned
    // entries ends, and later calls return false.
    if (starting) {
        search_.reset();  // nothing matched: the search did not begin
    } else {
        ended_ = true;
        search_.reset();
    }
    return false;
}
