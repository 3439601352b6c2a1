#pragma once
// Long-path forms of paths, as the wide file calls of the Windows build take
// them. Pure text functions: nothing here touches the file system, and the
// results are the same on every platform.

#include <string>

// "\\?\": the long-path prefix.
extern const char kLongPathPrefix[];
// "\??\": the object-namespace prefix.
extern const char kObjectNamespacePrefix[];
// "\\?\UNC": the long-path prefix of network paths.
extern const char kLongUncPathPrefix[];
// "\\": the start of a network path.
extern const char kNetworkPathStart[];

// A path text with its wide long form, computed on first use and kept.
//
//   kind 2: starts with "\\?\"       → the path unchanged
//   kind 3: starts with "\??\"       → "\\?\" + the path after its 4th character
//   kind 1: starts with "\\"         → "\\?\UNC" + the path after its 1st character
//   kind 0: anything else            → "\\?\" + the path
//
// In the long form every "/" is a "\".
class LongPath {
public:
    explicit LongPath(std::string path);

    // Empty for an empty path.
    const std::u16string& GetWide() const;
    // The characters of GetWide(), valid while this object lives.
    const char16_t* GetWideChars() const { return GetWide().c_str(); }
    std::string GetText() const { return path_; }
    int GetKind() const { return kind_; }

private:
    std::string path_;
    mutable std::u16string wide_;
    int kind_;
};

// The wide text, with "\\?\" put in front only when the text holds no "\\?\"
// and, read with "/" as the only separator, starts with a root name (a drive
// letter and ":", or "//" and a server name) directly followed by "/". A text
// written with backslashes gets no prefix; forward slashes are kept.
std::u16string ToLongWidePath(const std::string& path);
