#pragma once
// Directory search by a pattern with the wildcards "*" and "?" in its last
// component, and the attribute word of each entry found.

#include <cstdint>
#include <memory>
#include <string>

class FileAttributes {
public:
    explicit FileAttributes(uint32_t attributes) : attributes_(attributes) {}

    bool IsDirectory() const { return (attributes_ & 0x10) != 0; }
    bool IsHidden() const { return (attributes_ & 0x2) != 0; }
    bool IsSystem() const { return (attributes_ & 0x4) != 0; }
    bool IsTemporary() const { return (attributes_ & 0x100) != 0; }
    bool IsHiddenSystemOrTemporary() const { return (attributes_ & (0x2 | 0x4 | 0x100)) != 0; }
    // A reparse point (on Linux: a symbolic link) that is not a sparse file.
    bool IsReparseNotSparse() const { return (attributes_ & 0x400) != 0 && (attributes_ & 0x200) == 0; }

private:
    uint32_t attributes_;
};

// One entry of a search. Attributes: 0x10 directory, 0x400 symbolic link,
// 0x2 a name starting with "." (other than "." and ".."), 0x80 none of these.
struct FindData {
    uint32_t attributes = 0;
    std::string fileName;  // the name alone, without the folder
    uint64_t fileSize = 0;
};

class FileFinder {
public:
    explicit FileFinder(const std::string& pattern);
    explicit FileFinder(const std::u16string& pattern);
    virtual ~FileFinder();

    // The next entry whose name matches; false at the end. A search that
    // could not begin (no such folder, no match) is tried again on the next
    // call. "." and ".." are entries like any other.
    bool Next(FindData& data);

private:
    struct Search;
    std::string folder_;
    std::string mask_;
    std::shared_ptr<Search> search_;
    bool ended_ = false;
};

// Whether `name` matches `mask` ("*" any run, "?" one character).
bool MatchesWildcard(const std::string& name, const std::string& mask);
