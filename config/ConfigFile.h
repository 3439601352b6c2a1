#pragma once
// The client's config.ini, by section and key, and bound to a path.
//
// ConfigFile hides two rules of the file: the values of certain keys are
// stored enciphered (see ValueEncryptor) and are deciphered on reading and
// enciphered on writing, and the values of certain flag keys are normalised
// to "0" or "1". Every write is a whole read-modify-write of the file through
// an IniDocument, so every other section, key and comment survives it; the
// values that belong together are written in one such write, so that the file
// never holds some of them without the others.
//
// A file that could not be read whole (a line starting with a byte that is
// not printable ASCII, such as a byte-order mark, or a file that cannot be
// opened) is never written back: the write is refused with a warning and the
// file stays as it was.

#include "config/SettingsStore.h"

#include <functional>
#include <string>
#include <vector>

class IniDocument;

// How a write of config.ini treats the file it finds.
struct ConfigWriteOptions {
    // A file that is missing is not created: the write fails (a file that
    // was not read whole is never written either way).
    bool requireFile = false;
    // AtomicWriteOptions::beforeReplaceForTesting of every try.
    std::function<void()> beforeReplaceForTesting;
};

class ConfigFile {
public:
    // The default default of a read that must tell a missing key from an
    // empty value.
    static const char kAbsentMarker[];

    // "config.ini" in GetConfigDirectory(0) (the executable's folder), which
    // is created when missing. A path that exists but is no folder, or a
    // folder that cannot be created, raises std::filesystem::filesystem_error.
    static std::string GetDefaultPath();

    static bool IsEncryptedKey(const std::string& key);
    static bool IsFlagKey(const std::string& key);

    static std::string EncryptValue(const std::string& value);
    // `wasEncrypted` is set only when the text was stored enciphered and
    // deciphered properly, and cleared otherwise.
    static std::string DecryptValue(const std::string& text, bool& wasEncrypted);
    static std::string DecryptValue(const std::string& text);

    // "0"/"1" unchanged; false/off/no and true/on/yes (any ASCII case) give
    // "0" and "1"; anything else is read as a decimal integer prefix: not 0
    // gives "1", 0 (or no number) gives "0".
    static std::string NormalizeFlag(const std::string& text);

    // The document's value (the default when missing), deciphered for an
    // enciphered key (setting `wasEncrypted`), then normalised for a flag key.
    static std::string GetValue(const IniDocument& document, const std::string& section,
                                const std::string& key, const std::string& defaultValue,
                                bool& wasEncrypted);
    // Stores the value, enciphered and normalised as its key requires. A
    // stored cipher text that deciphers to the value is kept as it is, and so
    // is a stored text equal to the value that looks enciphered but does not
    // decipher with this program's key (it is never enciphered twice).
    static void SetValue(IniDocument& document, const std::string& section, const std::string& key,
                         const std::string& value);

    // Copies every key of one section of the file into `store` under its bare
    // name. Values of enciphered keys that were stored in plain text are also
    // put into `plainValues`, when given. A file that cannot be read, or
    // holds no section, contributes nothing. An empty path means the default.
    static void LoadSection(const std::string& section, SettingsStore& store, const std::string& path,
                            SettingsStore* plainValues = nullptr);
    // The same from a document already read (what it holds, however its
    // read ended).
    static void LoadSection(const IniDocument& document, const std::string& section, SettingsStore& store,
                            SettingsStore* plainValues = nullptr);

    // One value for WriteValues to store.
    struct Change {
        std::string section;
        std::string key;
        std::string value;
    };

    // One whole read-modify-write of the file that stores the values in
    // order, each as SetValue does, with the lock of foundation/AtomicFile.h
    // held: concurrent writers of this program are taken in turn, and when
    // another program changes the file between the read and the replacement,
    // the values are set again on what it then holds, so no writer's keys are
    // lost. The file is replaced once, with all of the values or none of them:
    // a process killed or a disk that fills on the way leaves it as it was.
    // (When only the sync of the folder after the replacement fails, the new
    // file is in place, unsynced, and the result is false all the same.)
    // Its bytes are those that writing the values one at a time leaves: each
    // value is set on the document as the file would give it back after the
    // values before it (reading trims the blanks around a value). The file
    // keeps its owner, group and mode, and a link keeps pointing at it.
    // Failures (among them a value holding a line feed, and a file that was
    // not read whole) are logged as warnings ("[ConfigFile] ...") and reported
    // by the result only. A missing file is created (mode 0600: it holds
    // enciphered secrets) unless the options require the file. An empty list
    // writes nothing and succeeds. An empty path means the default.
    static bool WriteValues(const std::vector<Change>& changes, const std::string& path,
                            const ConfigWriteOptions& options = ConfigWriteOptions());

    // Makes the values to write from the file as it stands: `current` is the
    // document read whole with the lock held (empty for a missing file).
    using ChangeMaker = std::function<std::vector<Change>(const IniDocument& current)>;

    // WriteValues with values made from what the file holds when it is read
    // under the lock, and made again from what it then holds whenever
    // another program changed it before the replacement, so that a value
    // taken from the file and written back is never one that another
    // program has replaced meanwhile (but for a write in the instant between
    // the last check and the rename, see foundation/AtomicFile.h). An empty
    // list writes nothing and succeeds.
    static bool UpdateValues(const ChangeMaker& makeChanges, const std::string& path,
                             const ConfigWriteOptions& options = ConfigWriteOptions());

    // WriteValues with one value.
    static bool WriteValue(const std::string& section, const std::string& key, const std::string& value,
                           const std::string& path);
};
