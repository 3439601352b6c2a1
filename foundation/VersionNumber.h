#pragma once
// A four-part version number (major.minor.build.revision), read from any text
// that holds runs of decimal digits, compared part by part, printed with
// points. The programs use it to tell older installed clients from newer ones.

#include <string>

class VersionNumber {
public:
    VersionNumber();
    // `text` is a free-form label; it takes no part in comparing or printing.
    VersionNumber(std::string text, int major, int minor, int build, int revision);

    // Reads up to four runs of decimal digits separated by any other
    // characters (missing parts are 0; each run wraps modulo 2^32). The
    // version is valid, and only then stored in `target` (its parts, not its
    // text), when major or minor is above 0.
    static bool Parse(const std::string& text, VersionNumber& target);

    void Set(int major, int minor, int build, int revision);
    void Get(int& major, int& minor, int& build, int& revision) const;
    int GetMajor() const { return major_; }
    int GetMinor() const { return minor_; }
    int GetBuild() const { return build_; }
    int GetRevision() const { return revision_; }

    const std::string& GetText() const { return text_; }
    // A null text stores the empty text.
    void SetText(const char* text);

    // True when any of the four parts is not 0.
    bool IsSet() const;
    void Clear();

    // "major.minor.build.revision" in signed decimal, e.g. "12.1.1.12243".
    std::string ToString() const;

    bool operator==(const VersionNumber& other) const;
    bool operator!=(const VersionNumber& other) const;
    bool operator<(const VersionNumber& other) const;
    bool operator<=(const VersionNumber& other) const;
    bool operator>(const VersionNumber& other) const;
    bool operator>=(const VersionNumber& other) const;

private:
    std::string text_;
    int major_;
    int minor_;
    int build_;
    int revision_;
};

// The parse of VersionNumber::Parse on a zero-terminated text; `target` may
// be null to test a text only. A null text is never valid.
bool ParseVersionNumber(const char* text, VersionNumber* target);
