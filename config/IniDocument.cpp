/*
 * Holds an INI file in memory as parallel lists: section names beside sections, key names beside
 * values in each section, and header comments before the first section. Read loads the file, and
 * Parse fills the lists line by line and records a read status. FormatForFile checks that status,
 * so Write refuses to replace a file that was only partly read. Names are looked up by linear
 * search, and index-based accessors return an empty or default value for an index out of range.
 * Numbers are parsed and printed with charconv, so the global locale has no effect on them.
 */
#include "config/IniDocument.h"

#include "foundation/CaseAndTrim.h"
#include "foundation/FileText.h"
#include "foundation/NumberScan.h"

#include <charconv>
#include <iostream>
#include <sstream>
#include <system_error>

namespace {

// Trims only space, tab, CR and LF, so the CR that getline leaves from a CR LF line end is
// removed.
std::string TrimBlanks(const std::string& text) { return Trim(text, " \t\r\n"); }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal floating-point prefix, independent of the global locale.
double ParseDoublePrefix(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && IsSpace(*p)) ++p;
    // from_chars accepts no leading '+', so it is skipped here: "+5" parses as 5, while "+-5"
    // gives 0 rather than -5.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-') return 0.0;  // "+-" is not a number
    }
    double value = 0.0;
    // Only the longest valid prefix is parsed, so "3.5kg" gives 3.5. No digits at all, or a value
    // beyond double's range, gives 0.
    std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc()) return 0.0;
    return value;
}

// "%d" and "%f" (six decimals), independent of the global locale.
std::string FormatInt(int value) { return std::to_string(value); }

std::string FormatDouble(double value) {
    char buffer[512];
    std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return "0.000000";
    return std::string(buffer, result.ptr);
}

bool HoldsLineFeed(const std::string& text) { return text.find('\n') != std::string::npos; }

}  // namespace

IniDocument::IniDocument(std::string path) : path_(std::move(path)) {}

bool IniDocument::Read() {
    std::string content;
    const FileReadResult read = ReadWholeFile(path_, content);
    return Read(read, content);
}

bool IniDocument::Read(const FileReadResult& read, const std::string& content) {
    if (!read.Succeeded()) {
        // No file there (nor the folder it would be in) is no error of the
        // file; anything else means it exists but cannot be read whole.
        readStatus_ = read.Missing() ? IniReadStatus::Missing : IniReadStatus::Unreadable;
        return false;
    }
    // Parse adds to whatever the document already holds, so call Clear first to load a file
    // afresh.
    std::istringstream input(content);
    return Parse(input);
}

// Missing counts as whole because there was nothing to lose; any other status, such as
// BadCharacter or Unreadable, does not.
bool IniDocument::ReadWhole() const {
    return readStatus_ == IniReadStatus::Missing || readStatus_ == IniReadStatus::Complete ||
           readStatus_ == IniReadStatus::NoSection;
}

bool IniDocument::Parse(std::istream& input) {
    std::string current;
    std::string raw;
    while (std::getline(input, raw)) {
        std::string line = TrimBlanks(raw);
        if (line.empty()) continue;

        unsigned char first = static_cast<unsigned char>(line[0]);
        // Parsing stops at the first line that starts with a control or non-ASCII byte, such as a
        // UTF-8 byte-order mark (0xEF). Lines already parsed stay, but the status then blocks
        // writing.
        if (first < 0x20 || first > 0x7E) {
            std::cout << "Failing on char " << static_cast<int>(static_cast<signed char>(line[0]))
                      << std::endl;
            readStatus_ = IniReadStatus::BadCharacter;
            return false;
        }

        // The first of these four characters decides the line's kind: "a=[b]" is a key, and
        // "x;y=1" is a comment with text "y=1". A line with none of them is skipped.
        std::string::size_type mark = line.find_first_of(";#[=");
        if (mark == std::string::npos) continue;

        switch (line[mark]) {
            case ';':
            case '#': {
                std::string comment = line.substr(mark + 1);
                // Comments before any section are header comments. Later ones go to the section
                // opened last, looked up by its name.
                if (sections_.empty()) {
                    headerComments_.push_back(comment);
                } else {
                    AddSectionComment(current, comment);
                }
                break;
            }
            case '=':
                // A key before any section creates a section named by the empty current string. A
                // repeated key overwrites its earlier value.
                SetValue(current, TrimBlanks(line.substr(0, mark)), TrimBlanks(line.substr(mark + 1)),
                         true);
                break;
            case '[': {
                std::string::size_type close = line.rfind(']');
                // A '[' with no ']' after it is ignored and the current section is kept. Text
                // after the last ']' is dropped, so "[a] ;x" opens section a.
                if (close == std::string::npos || close < mark) break;
                current = line.substr(mark + 1, close - mark - 1);
                // A repeated header reopens the existing section, so its keys merge with the
                // earlier ones rather than forming a second section.
                if (FindSection(current) < 0) AddSection(current);
                break;
            }
        }
    }
    readStatus_ = sections_.empty() ? IniReadStatus::NoSection : IniReadStatus::Complete;
    return !sections_.empty();
}

bool IniDocument::Write(const AtomicWriteOptions& options) {
    std::string bytes;
    if (!FormatForFile(bytes)) return false;
    return WriteFileAtomically(path_, bytes, options, &writeError_);
}

bool IniDocument::FormatForFile(std::string& bytes) {
    writeError_.clear();
    // A document that was never read (NotRead), such as one built from scratch, may be written
    // freely.
    if (readStatus_ != IniReadStatus::NotRead && !ReadWhole()) {
        // Printing only what was read would drop the rest of the file.
        writeError_ = "The file was not read whole: " + path_ + " is left unchanged";
        return false;
    }
    // A line feed in any stored text would split one entry into several lines when the file is
    // read back, so all of it is checked before anything is printed.
    bool holdsLineFeed = false;
    for (const std::string& text : headerComments_) holdsLineFeed |= HoldsLineFeed(text);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        holdsLineFeed |= HoldsLineFeed(sectionNames_[i]);
        for (const std::string& text : sections_[i].comments) holdsLineFeed |= HoldsLineFeed(text);
        for (const std::string& text : sections_[i].keyNames) holdsLineFeed |= HoldsLineFeed(text);
        for (const std::string& text : sections_[i].values) holdsLineFeed |= HoldsLineFeed(text);
    }
    if (holdsLineFeed) {
        writeError_ = "A name, value or comment holds a line feed: " + path_ + " is left unchanged";
        return false;
    }

    std::ostringstream printed;
    Print(printed);
    // Print writes bare line feeds; only here do they become CR LF in the bytes for the file.
    bytes = ToCrLfLineEnds(printed.str());
    return true;
}

bool IniDocument::Print(std::ostream& output) const {
    // Comments are written with ';' whatever their marker in the file, because Parse keeps only
    // the text after '#' or ';'.
    for (const std::string& comment : headerComments_) output << ';' << comment << '\n';
    if (!headerComments_.empty()) output << '\n';
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const IniSection& section = sections_[i];
        output << '[' << sectionNames_[i] << "]\n";
        // All of a section's comments are printed before its keys, whatever their place among the
        // keys in the file.
        for (const std::string& comment : section.comments) output << ';' << comment << '\n';
        for (std::size_t k = 0; k < section.keyNames.size(); ++k) {
            output << section.keyNames[k] << '=' << section.values[k] << '\n';
        }
        output << '\n';
    }
    return true;
}

const IniSection* IniDocument::SectionAt(int section) const {
    if (section < 0 || section >= static_cast<int>(sections_.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(section)];
}

IniSection* IniDocument::SectionAt(int section) {
    if (section < 0 || section >= static_cast<int>(sections_.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(section)];
}

// Names are compared exactly, case included. If AddSection has made duplicate names, only the
// first is found.
int IniDocument::FindSection(const std::string& section) const {
    for (std::size_t i = 0; i < sectionNames_.size(); ++i) {
        if (sectionNames_[i] == section) return static_cast<int>(i);
    }
    return -1;
}

int IniDocument::FindKey(int section, const std::string& key) const {
    const IniSection* s = SectionAt(section);
    if (!s) return -1;
    for (std::size_t i = 0; i < s->keyNames.size(); ++i) {
        if (s->keyNames[i] == key) return static_cast<int>(i);
    }
    return -1;
}

std::string IniDocument::SectionName(int section) const {
    if (!SectionAt(section)) return std::string();
    return sectionNames_[static_cast<std::size_t>(section)];
}

int IniDocument::AddSection(const std::string& section) {
    sectionNames_.push_back(section);
    sections_.emplace_back();
    return static_cast<int>(sections_.size()) - 1;
}

bool IniDocument::DeleteSection(const std::string& section) {
    int index = FindSection(section);
    if (index < 0) return false;
    sectionNames_.erase(sectionNames_.begin() + index);
    sections_.erase(sections_.begin() + index);
    return true;
}

int IniDocument::KeyCount(int section) const {
    const IniSection* s = SectionAt(section);
    return s ? static_cast<int>(s->keyNames.size()) : 0;
}

int IniDocument::KeyCount(const std::string& section) const { return KeyCount(FindSection(section)); }

std::string IniDocument::KeyName(int section, int key) const {
    const IniSection* s = SectionAt(section);
    if (!s || key < 0 || key >= static_cast<int>(s->keyNames.size())) return std::string();
    return s->keyNames[static_cast<std::size_t>(key)];
}

std::string IniDocument::KeyName(const std::string& section, int key) const {
    return KeyName(FindSection(section), key);
}

std::string IniDocument::GetValue(int section, int key, const std::string& defaultValue) const {
    const IniSection* s = SectionAt(section);
    if (!s || key < 0 || key >= static_cast<int>(s->values.size())) return defaultValue;
    return s->values[static_cast<std::size_t>(key)];
}

std::string IniDocument::GetValue(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const {
    int s = FindSection(section);
    // A missing section also makes FindKey return -1, so either kind of miss yields defaultValue.
    return GetValue(s, FindKey(s, key), defaultValue);
}

int IniDocument::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
    // A decimal integer prefix (kLeadingIntegerInRange): no digits, or a
    // number beyond int, gives 0.
    return ReadIntegerOrZero<int>(GetValue(section, key, FormatInt(defaultValue)), kLeadingIntegerInRange);
}

double IniDocument::GetDouble(const std::string& section, const std::string& key,
                              double defaultValue) const {
    // The default goes through six-decimal text first, so a default of 0.1234567 comes back as
    // 0.123457.
    return ParseDoublePrefix(GetValue(section, key, FormatDouble(defaultValue)));
}

void IniDocument::SetValue(int section, int key, const std::string& value) {
    IniSection* s = SectionAt(section);
    // Out-of-range indices are ignored; this overload never adds a key.
    if (!s || key < 0 || key >= static_cast<int>(s->values.size())) return;
    s->values[static_cast<std::size_t>(key)] = value;
}

bool IniDocument::SetValue(const std::string& section, const std::string& key, const std::string& value,
                           bool create) {
    int s = FindSection(section);
    if (s < 0) {
        if (!create) return false;
        // With create false, a missing section or key changes nothing and returns false. With
        // create true, a new key is appended after the section's last key.
        s = AddSection(section);
    }
    int k = FindKey(s, key);
    if (k < 0) {
        if (!create) return false;
        IniSection& target = sections_[static_cast<std::size_t>(s)];
        target.keyNames.push_back(key);
        target.values.push_back(value);
        return true;
    }
    SetValue(s, k, value);
    return true;
}

bool IniDocument::SetInt(const std::string& section, const std::string& key, int value) {
    return SetValue(section, key, FormatInt(value), true);
}

bool IniDocument::SetDouble(const std::string& section, const std::string& key, double value) {
    return SetValue(section, key, FormatDouble(value), true);
}

bool IniDocument::DeleteKey(const std::string& section, const std::string& key) {
    int s = FindSection(section);
    // FindKey also returns -1 for an unknown section, so s is a valid index whenever k is not
    // negative.
    int k = FindKey(s, key);
    if (k < 0) return false;
    IniSection& target = sections_[static_cast<std::size_t>(s)];
    target.keyNames.erase(target.keyNames.begin() + k);
    target.values.erase(target.values.begin() + k);
    return true;
}

// readStatus_ is left as it was, so a cleared document that came from a partial read still refuses
// to be written.
void IniDocument::Clear() {
    sectionNames_.clear();
    sections_.clear();
    headerComments_.clear();
}

std::string IniDocument::HeaderComment(int index) const {
    if (index < 0 || index >= static_cast<int>(headerComments_.size())) return std::string();
    return headerComments_[static_cast<std::size_t>(index)];
}

void IniDocument::AddHeaderComment(const std::string& text) { headerComments_.push_back(text); }

bool IniDocument::DeleteHeaderComment(int index) {
    if (index < 0 || index >= static_cast<int>(headerComments_.size())) return false;
    headerComments_.erase(headerComments_.begin() + index);
    return true;
}

int IniDocument::SectionCommentCount(int section) const {
    const IniSection* s = SectionAt(section);
    return s ? static_cast<int>(s->comments.size()) : 0;
}

int IniDocument::SectionCommentCount(const std::string& section) const {
    return SectionCommentCount(FindSection(section));
}

std::string IniDocument::SectionComment(int section, int index) const {
    const IniSection* s = SectionAt(section);
    if (!s || index < 0 || index >= static_cast<int>(s->comments.size())) return std::string();
    return s->comments[static_cast<std::size_t>(index)];
}

std::string IniDocument::SectionComment(const std::string& section, int index) const {
    return SectionComment(FindSection(section), index);
}

bool IniDocument::AddSectionComment(int section, const std::string& text) {
    IniSection* s = SectionAt(section);
    if (!s) return false;
    s->comments.push_back(text);
    return true;
}

bool IniDocument::AddSectionComment(const std::string& section, const std::string& text) {
    return AddSectionComment(FindSection(section), text);
}

bool IniDocument::DeleteSectionComment(int section, int index) {
    IniSection* s = SectionAt(section);
    if (!s || index < 0 || index >= static_cast<int>(s->comments.size())) return false;
    s->comments.erase(s->comments.begin() + index);
    return true;
}

bool IniDocument::DeleteSectionComment(const std::string& section, int index) {
    return DeleteSectionComment(FindSection(section), index);
}

bool IniDocument::DeleteSectionComments(int section) {
    IniSection* s = SectionAt(section);
    if (!s) return false;
    s->comments.clear();
    return true;
}

bool IniDocument::DeleteSectionComments(const std::string& section) {
    return DeleteSectionComments(FindSection(section));
}
