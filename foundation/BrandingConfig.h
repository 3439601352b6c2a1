#pragma once
// The branding file: numbered parameters that brand and tune an installation
// ("Backup.Branding.config" beside each program). The file holds lines of a
// parameter name ("p001".."p801"), "=" and a value, scrambled as a whole by a
// rolling XOR.
//
// Every BrandingConfig that names the same path shares one set of values:
// the file is read once per path per process, by the first object made for
// that path, and kept in a process-wide cache. An object that set a value
// saves the whole file when it is destroyed: what the file holds by then,
// with every value set in this process since its last save put over it, so
// that a value another process saved meanwhile is not lost (the
// read-modify-write of foundation/AtomicFile.h, under its lock).
//
// The file is read and written by foundation itself: the program data folder
// (Paths.h) and the system-log source name (EventLog.h) are named by its
// parameters. Any thread may use the objects; the cache is locked.

#include "foundation/Exception.h"

#include <string>

// Raised for a parameter id that is not one of the 33 known ids. Code 105.
class UnknownParameterException : public Exception {
public:
    explicit UnknownParameterException(std::string message);
    ~UnknownParameterException() override;
};

// The parameters that code reads or writes by number; the table of all
// 33 names is BrandingParameterName's.
// The two levels of the program data folder, which holds the logs:
// <common application data>/<parameter 2>/<parameter 1>. Parameter 1 also
// names the system-log source.
constexpr int kBrandingDataFolderInner = 1;
constexpr int kBrandingDataFolderOuter = 2;
// Blanked in a client's copy of the branding file, for clients older than
// this program that would misread it.
constexpr int kBrandingBlankedForOldClients = 8;
// The TCP port on which the backup service listens.
constexpr int kBrandingServicePort = 20;
// The client program's file name, by which its processes are found.
constexpr int kBrandingClientMarker = 21;

// What a BrandingConfig does when the file cannot be read whole.
enum class BrandingStrictness {
    // The object works with whatever values were read before the error.
    kLenient,
    // Construction raises the read error (Exception 101) and forgets the
    // path again.
    kStrict,
};

class BrandingConfig {
public:
    // Reads the file at `path` (an empty path means the default path) unless
    // this process has read it already; a missing, empty, unreadable or
    // malformed file is handled as `strictness` says.
    explicit BrandingConfig(BrandingStrictness strictness = BrandingStrictness::kLenient,
                            const std::string& path = std::string());
    // The documented form, with a flag: 1 is kStrict, any other value
    // kLenient. The code of this tree passes a BrandingStrictness.
    explicit BrandingConfig(int strict, const std::string& path = std::string());
    BrandingConfig(const BrandingConfig&) = delete;
    BrandingConfig& operator=(const BrandingConfig&) = delete;
    // Saves the file when this object set a value. A failed save is written
    // to standard error ("Unable to save branding config: ...") and goes no
    // further.
    ~BrandingConfig();

    // The value of a set parameter (with ".exe" appended for the ids that
    // name programs, see EnsureExeSuffix), else `defaultValue` unchanged.
    // UnknownParameterException for an id outside the table.
    std::string GetValue(int id, const std::string& defaultValue) const;
    // The same as UTF-16.
    std::u16string GetWideValue(int id, const std::string& defaultValue) const;

    // Sets the parameter for every object of this path and marks this object
    // modified. UnknownParameterException for an id outside the table;
    // InvalidArgumentException (105) for a value holding a CR or LF, which
    // would start another parameter's line in the file. Nothing changes then.
    void SetValue(int id, const std::string& value);
    // The same with a UTF-16 value, stored as UTF-8.
    void SetValue(int id, const std::u16string& value);

    const std::string& GetPath() const { return path_; }

private:
    void ReadFile();
    void SaveFile();

    std::string path_;
    bool modified_ = false;
};

// For parameters 21, 23, 24, 27, 28 and 29: `value` with ".exe" appended when
// it does not already end in exactly ".exe". Any other id: `value` unchanged.
std::string EnsureExeSuffix(int id, const std::string& value);

// The name that the file uses for a parameter id ("p001" for 1, "p004" for
// 20, ...); the empty text for an id outside the table.
std::string BrandingParameterName(int id);

// The bytes on disk for a plain text, and back. The start byte is
// GetBrandingScrambleStart().
std::string ScrambleBranding(const std::string& plain);
std::string UnscrambleBranding(const std::string& scrambled);

// The file that a BrandingConfig made with the empty path opens:
// GetBrandingConfigPath() (beside the executable), fixed on first use.
std::string GetDefaultBrandingConfigPath();
// Replaces that file for the rest of the process. For tests, which must not
// read or write a file beside the test program; the programs never call it.
void SetDefaultBrandingConfigPathForTesting(const std::string& path);
// Forgets every file read so far, so that the next object of each path reads
// its file again. For tests that rewrite a branding file; the default path
// stays as it is. Objects alive at the time keep working on empty values.
void ResetBrandingCacheForTesting();
