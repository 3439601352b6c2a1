/*
 * Parses, stores and compares four-part version numbers. ParseVersionNumber walks the text once,
 * taking a digit run for each part through ReadDigitRun and skipping non-digits between the first
 * three parts. VersionNumber::Parse passes a std::string to it, and Set writes the parts.
 * Comparisons look only at the four parts, in order, never at the stored text.
 */
#include "foundation/VersionNumber.h"

#include "foundation/NumberScan.h"

#include <cstdint>
#include <tuple>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digit run at `p` (none: 0). The value wraps modulo 2^32, so
// that overlong runs are well defined.
int ReadDigitRun(const char*& p) {
    const IntegerScan scan = ScanInteger(p, kLeadingDigitsWrapping);
    p += scan.end;
    std::uint32_t value = 0;
    IntegerValue(scan, kLeadingDigitsWrapping.overflow, value);
    // A run of 4294967295 therefore reads as -1.
    return static_cast<int>(value);  // two's complement reinterpretation
}

}  // namespace

VersionNumber::VersionNumber() : major_(0), minor_(0), build_(0), revision_(0) {}

VersionNumber::VersionNumber(std::string text, int major, int minor, int build, int revision)
    : text_(std::move(text)), major_(major), minor_(minor), build_(build), revision_(revision) {}

bool ParseVersionNumber(const char* text, VersionNumber* target) {
    if (text == nullptr) return false;
    int parts[4] = {0, 0, 0, 0};
    const char* p = text;
    // E.g. "12.1.1.12243" gives 12, 1, 1, 12243, and "1.2" gives 1, 2, 0, 0, because the skip
    // stops at the end and empty runs read 0. After the fourth run, the rest of the text is
    // ignored.
    for (int i = 0; i < 4; ++i) {
        parts[i] = ReadDigitRun(p);
        if (i < 3) {
            while (*p != '\0' && !IsDigit(*p)) ++p;
        }
    }
    // "<= 0" also rejects majors and minors that wrapped to negative values; "0.0.5" is invalid.
    if (parts[0] <= 0 && parts[1] <= 0) return false;
    if (target != nullptr) target->Set(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool VersionNumber::Parse(const std::string& text, VersionNumber& target) {
    // The parse stops at the first zero byte, as it does on a C text.
    return ParseVersionNumber(text.c_str(), &target);
}

void VersionNumber::Set(int major, int minor, int build, int revision) {
    major_ = major;
    minor_ = minor;
    build_ = build;
    revision_ = revision;
}

void VersionNumber::Get(int& major, int& minor, int& build, int& revision) const {
    major = major_;
    minor = minor_;
    build = build_;
    revision = revision_;
}

void VersionNumber::SetText(const char* text) { text_ = text != nullptr ? text : ""; }

bool VersionNumber::IsSet() const { return major_ != 0 || minor_ != 0 || build_ != 0 || revision_ != 0; }

void VersionNumber::Clear() {
    text_.clear();
    Set(0, 0, 0, 0);
}

std::string VersionNumber::ToString() const {
    return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(build_) + "." +
           std::to_string(revision_);
}

bool VersionNumber::operator==(const VersionNumber& other) const {
    return std::tie(major_, minor_, build_, revision_) ==
           std::tie(other.major_, other.minor_, other.build_, other.revision_);
}

bool VersionNumber::operator!=(const VersionNumber& other) const { return !(*this == other); }

bool VersionNumber::operator<(const VersionNumber& other) const {
    return std::tie(major_, minor_, build_, revision_) <
           std::tie(other.major_, other.minor_, other.build_, other.revision_);
}

bool VersionNumber::operator<=(const VersionNumber& other) const { return *this < other || *this == other; }

// Built from the other operators, so it always agrees with operator<.
bool VersionNumber::operator>(const VersionNumber& other) const { return !(*this <= other); }

bool VersionNumber::operator>=(const VersionNumber& other) const { return !(*this < other); }
