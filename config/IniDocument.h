#pragma once
// One INI file in memory: ordered sections of ordered keys with their values,
// comments before the first section and comments inside each section. The
// file is read and written whole.
//
// Names are compared exactly (byte for byte, case-sensitive, untrimmed) and
// look-ups return the first match. Indexes are zero-based; "not found" is -1.
// Missing names and indexes out of range never fail: they give the empty
// text, the default, 0, -1 or false. Comment texts are kept without their
// comment character.
//
// On disk every line ends with "\r\n". A write replaces the file whole or not
// at all (see foundation/AtomicFile.h).

#include "foundation/AtomicFile.h"
#include "foundation/FileText.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

struct IniSection {
    std::vector<std::string> keyNames;  // in order of creation
    std::vector<std::string> values;    // parallel to keyNames
    std::vector<std::string> comments;  // every comment inside the section
};

// Why the last Read or Parse ended as it did.
enum class IniReadStatus {
    NotRead,       // neither Read nor Parse has run
    Complete,      // parsed to the end, at least one section
    NoSection,     // parsed to the end, but the document holds no section
    BadCharacter,  // stopped at a line starting with a byte that is not printable ASCII
    Missing,       // the file does not exist
    Unreadable,    // the file exists but could not be opened or read
};

class IniDocument {
public:
    explicit IniDocument(std::string path);

    const std::string& GetPath() const { return path_; }

    // Reads the file into the document (which is not cleared first). False
    // when the file cannot be opened or read, when a line starts with a byte
    // that is not printable ASCII (the lines before it stay in the document,
    // and "Failing on char <code>" goes to standard output), or when the
    // document then holds no section. GetReadStatus tells which.
    bool Read();
    // The same for a file already read: how reading it ended and its bytes
    // (for a read-modify-write under the file's lock, see AtomicFile.h).
    bool Read(const FileReadResult& read, const std::string& content);
    bool Parse(std::istream& input);
    IniReadStatus GetReadStatus() const { return readStatus_; }
    // True when everything that was in the file is in the document: a file
    // that is missing, or was parsed to its end. Only then may the document
    // be written back over the file without losing lines.
    bool ReadWhole() const;

    // Replaces the file by the printed document, with "\r\n" line ends.
    // False, with the file left as it was, when it cannot be written, when
    // the last Read or Parse stopped before the end or could not read the
    // file (see ReadWhole), or when a text of the document holds a line feed
    // (it would print as a line of its own); GetWriteError then describes
    // why.
    bool Write(const AtomicWriteOptions& options = AtomicWriteOptions());
    // The bytes that Write puts in the file, into `bytes`. False, with the
    // file's path in GetWriteError, where Write refuses before writing.
    bool FormatForFile(std::string& bytes);
    const std::string& GetWriteError() const { return writeError_; }
    // Prints the document with "\n" line ends. Always true.
    bool Print(std::ostream& output) const;

    int SectionCount() const { return static_cast<int>(sections_.size()); }
    int FindSection(const std::string& section) const;
    int FindKey(int section, const std::string& key) const;
    std::string SectionName(int section) const;
    // Appends a section without looking for an existing one of that name.
    int AddSection(const std::string& section);
    bool DeleteSection(const std::string& section);

    int KeyCount(int section) const;
    int KeyCount(const std::string& section) const;
    std::string KeyName(int section, int key) const;
    std::string KeyName(const std::string& section, int key) const;

    std::string GetValue(int section, int key, const std::string& defaultValue) const;
    std::string GetValue(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
    // The value read as a decimal integer prefix; a missing key gives the
    // default, a value that does not begin with a number gives 0.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    // The same with a decimal floating-point prefix; the default passes
    // through a six-decimal text and comes back rounded to six decimals.
    double GetDouble(const std::string& section, const std::string& key, double defaultValue) const;

    // Replaces the value when both indexes are in range, else does nothing.
    void SetValue(int section, int key, const std::string& value);
    // Replaces the value in place, or (with create) appends the key at the
    // end of its section and the section at the end of the document. False
    // when something is missing and create is false.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value,
                  bool create);
    bool SetInt(const std::string& section, const std::string& key, int value);
    bool SetDouble(const std::string& section, const std::string& key, double value);
    bool DeleteKey(const std::string& section, const std::string& key);

    // Removes every section and header comment; the path stays.
    void Clear();

    int HeaderCommentCount() const { return static_cast<int>(headerComments_.size()); }
    std::string HeaderComment(int index) const;
    void AddHeaderComment(const std::string& text);
    bool DeleteHeaderComment(int index);

    int SectionCommentCount(int section) const;
    int SectionCommentCount(const std::string& section) const;
    std::string SectionComment(int section, int index) const;
    std::string SectionComment(const std::string& section, int index) const;
    bool AddSectionComment(int section, const std::string& text);
    bool AddSectionComment(const std::string& section, const std::string& text);
    bool DeleteSectionComment(int section, int index);
    bool DeleteSectionComment(const std::string& section, int index);
    bool DeleteSectionComments(int section);
    bool DeleteSectionComments(const std::string& section);

private:
    const IniSection* SectionAt(int section) const;
    IniSection* SectionAt(int section);

    std::string path_;
    std::vector<std::string> sectionNames_;
    std::vector<IniSection> sections_;  // parallel to sectionNames_
    std::vector<std::string> headerComments_;
    IniReadStatus readStatus_ = IniReadStatus::NotRead;
    std::string writeError_;
};
