/*
 * Reads and writes config.ini values through IniDocument, enciphering the values of keys in
 * kEncryptedKeys with ValueEncryptor and normalising those in kFlagKeys to "0" or "1". GetValue
 * and SetValue apply both rules to one document, and LoadSection copies a section into a
 * SettingsStore through GetValue. UpdateValues runs a read-modify-write under
 * UpdateFileAtomically, whose callback parses the current bytes, asks for the changes and applies
 * them with SetValue. Between changes the document is formatted and parsed again, so each value is
 * set on what the file would hold after the previous one.
 */
#include "config/ConfigFile.h"

#include "config/IniDocument.h"
#include "config/SettingKeys.h"
#include "config/ValueEncryptor.h"
#include "foundation/AtomicFile.h"
#include "foundation/Logger.h"
#include "foundation/NumberScan.h"
#include "foundation/Paths.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

namespace {

// Keys stored enciphered; membership is an exact, case-sensitive comparison in IsIn.
const char* const kEncryptedKeys[] = {
    SettingKeys::Server,
    SettingKeys::User,
    SettingKeys::Password,
    SettingKeys::EncryptionKey,
    SettingKeys::AlternativeEncryptionKey,
    SettingKeys::ProxyPassword,
    SettingKeys::GatewayServer,
    SettingKeys::GatewayPort,
    SettingKeys::GatewaySessionUuid,
    SettingKeys::GatewaySessionCreationTime,
    "PeriodicFinancialTaskUser",
    "PeriodicFinancialTaskPartner",
    "PeriodicFinancialTaskPassword",
};

// Keys whose values pass through NormalizeFlag both on reading and on writing.
const char* const kFlagKeys[] = {
    SettingKeys::ManagementBasedConfiguration,
    SettingKeys::OfflineMode,
    SettingKeys::ReadOnlyMode,
    SettingKeys::UseProxy,
    SettingKeys::UseProxyAuthorization,
    "AllowExchangeRestart",
    SettingKeys::InteractiveConfigurationRequired,
    "RecoveryMode",
    SettingKeys::AllowVssAutoRecover,
    SettingKeys::VssNoRecoveryRestore,
    SettingKeys::RestoreCacheEnabled,
    SettingKeys::RestoreCacheKeepAlways,
    SettingKeys::BackupCacheEnabled,
    SettingKeys::ExpandSystemState,
    "ProcessReplicationStores",
    SettingKeys::UnattendedInstallationMode,
    SettingKeys::RegistrationRequestSent,
    SettingKeys::BackupCacheSynchronizationRequested,
    SettingKeys::ShowLatestAvailableFiles,
    SettingKeys::SeedingMode,
};

// Linear search of a fixed array; the array size N is deduced from the array reference.
template <std::size_t N>
bool IsIn(const char* const (&list)[N], const std::string& key) {
    return std::any_of(std::begin(list), std::end(list), [&key](const char* item) { return key == item; });
}

// `lower` must already be lower case; only ASCII A–Z in `text` is folded, so "TRUE" matches
// "true", while a length difference fails before any character is compared.
bool EqualsNoCase(const std::string& text, const char* lower) {
    std::size_t length = std::strlen(lower);
    if (text.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The shape of an enciphered value: whole 16-byte blocks in hexadecimal.
bool LooksEnciphered(const std::string& text) {
    // Each 16-byte block is 32 hex characters, so a 64-character hex string passes, while a
    // 48-character one, or one holding any non-hex character, does not.
    return !text.empty() && text.size() % 32 == 0 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

// Makes the document what the file gives back once the document is written
// there (reading trims the blanks around names and values). Each value of a
// write of several is set on this, as a write of its own would set it on the
// file that the write before left, so that the bytes stay those of one write
// per value. False, with the reason in `error`, when the document cannot be
// written.
bool ReadBackAsWritten(IniDocument& document, std::string& error) {
    std::string bytes;
    if (!document.FormatForFile(bytes)) {
        error = document.GetWriteError();
        return false;
    }
    // A fresh document with the same path takes the parsed bytes and then replaces the caller's,
    // so later lookups see the names and values as trimmed by parsing.
    IniDocument written(document.GetPath());
    std::istringstream input(bytes);
    written.Parse(input);
    document = std::move(written);
    return true;
}

}  // namespace

// LoadSection passes this as the default; a value read back as exactly this text is treated as
// absent, which tells a missing key from an empty value.
const char ConfigFile::kAbsentMarker[] = "~#|%@$$%#+";

std::string ConfigFile::GetDefaultPath() {
    std::string folder = EnsureDirectory(GetConfigDirectory(0), true);
    // A separator is added only when missing, so "dir" gives "dir/config.ini" and "dir/" gives no
    // doubled slash; an empty folder yields the bare file name.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + "config.ini";
}

bool ConfigFile::IsEncryptedKey(const std::string& key) { return IsIn(kEncryptedKeys, key); }

bool ConfigFile::IsFlagKey(const std::string& key) { return IsIn(kFlagKeys, key); }

std::string ConfigFile::EncryptValue(const std::string& value) {
    ValueEncryptor encryptor;
    return encryptor.Encrypt(value);
}

std::string ConfigFile::DecryptValue(const std::string& text, bool& wasEncrypted) {
    ValueEncryptor encryptor;
    // The caller's flag is assigned after Decrypt returns, so it is also cleared when the text did
    // not decipher.
    bool decrypted = false;
    std::string value = encryptor.Decrypt(text, &decrypted);
    wasEncrypted = decrypted;
    return value;
}

std::string ConfigFile::DecryptValue(const std::string& text) {
    bool ignored = false;
    return DecryptValue(text, ignored);
}

std::string ConfigFile::NormalizeFlag(const std::string& text) {
    // Exact "0" and "1" return before any other test; for example "Yes" gives "1", "12abc" gives
    // "1" and "abc" gives "0".
    if (text == "0" || text == "1") return text;
    if (EqualsNoCase(text, "false") || EqualsNoCase(text, "off") || EqualsNoCase(text, "no")) return "0";
    if (EqualsNoCase(text, "true") || EqualsNoCase(text, "on") || EqualsNoCase(text, "yes")) return "1";
    // A decimal integer prefix; only whether it is 0 matters, so an overflow
    // counts as not 0.
    const IntegerScan number = ScanInteger(text, kLeadingInteger);
    return number.magnitude != 0 || number.overflow ? "1" : "0";
}

std::string ConfigFile::GetValue(const IniDocument& document, const std::string& section,
                                 const std::string& key, const std::string& defaultValue,
                                 bool& wasEncrypted) {
    // Deciphering comes before normalising, so NormalizeFlag works on plain text.
    std::string value = document.GetValue(section, key, defaultValue);
    if (IsEncryptedKey(key)) value = DecryptValue(value, wasEncrypted);
    if (IsFlagKey(key)) value = NormalizeFlag(value);
    return value;
}

void ConfigFile::SetValue(IniDocument& document, const std::string& section, const std::string& key,
                          const std::string& value) {
    const bool encrypted = IsEncryptedKey(key);

    bool wasEncrypted = false;
    std::string current = GetValue(document, section, key, std::string(), wasEncrypted);
    // For a value that is unchanged and deciphered properly, the file's bytes for that key are
    // left untouched.
    if (current == value && wasEncrypted) return;  // the stored cipher text stays

    // The FindKey check requires the key to be present in the section, not merely read back from
    // the empty default.
    if (encrypted && !wasEncrypted && current == value && LooksEnciphered(value) &&
        document.FindKey(document.FindSection(section), key) >= 0) {
        // The stored text has the shape of a cipher text but does not
        // decipher with our key (another key wrote it). It came back from a
        // load unchanged: enciphering it again would lose the value.
        MakeLogRecord(LogLevelWarning)
            << "[ConfigFile] " << "The stored value of " << section << "/" << key
            << " looks enciphered with another key; it is left as it is.";
        return;
    }

    // A flag value is normalised again here, so the file always receives "0" or "1" whatever text
    // the caller passed.
    std::string text = encrypted ? EncryptValue(value) : value;
    if (IsFlagKey(key)) text = NormalizeFlag(text);
    document.SetValue(section, key, text, true);
}

void ConfigFile::LoadSection(const std::string& section, SettingsStore& store, const std::string& path,
                             SettingsStore* plainValues) {
    IniDocument document(path.empty() ? GetDefaultPath() : path);
    // Unlike the document overload, a failed read contributes nothing, not even the part that was
    // read.
    if (!document.Read()) return;
    LoadSection(document, section, store, plainValues);
}

void ConfigFile::LoadSection(const IniDocument& document, const std::string& section, SettingsStore& store,
                             SettingsStore* plainValues) {
    // KeyCount is evaluated on every pass; keys are visited by index in document order.
    for (int i = 0; i < document.KeyCount(section); ++i) {
        std::string key = document.KeyName(section, i);
        // The flag starts true so that a key which is not enciphered, whose flag GetValue leaves
        // alone, never reaches plainValues; only enciphered keys stored in plain text do.
        bool wasEncrypted = true;
        std::string value = GetValue(document, section, key, kAbsentMarker, wasEncrypted);
        // A key whose value reads back as the marker is left out of the store.
        if (value == kAbsentMarker) continue;
        store.GetForWrite(key).SetString(value);
        if (!wasEncrypted && plainValues) plainValues->GetForWrite(key).SetString(value);
    }
}

bool ConfigFile::WriteValues(const std::vector<Change>& changes, const std::string& path,
                             const ConfigWriteOptions& options) {
    // An empty list returns before the default path is looked up or the file is locked.
    if (changes.empty()) return true;
    // The maker ignores the document and returns the same list on every try.
    return UpdateValues([&changes](const IniDocument&) { return changes; }, path, options);
}

bool ConfigFile::UpdateValues(const ChangeMaker& makeChanges, const std::string& path,
                              const ConfigWriteOptions& options) {
    const std::string file = path.empty() ? GetDefaultPath() : path;
    MakeLogRecord(LogLevelDebug) << "[ConfigFile] " << "Config file path: '" << file << "'";

    // Runs with the file's lock held, and again when another program changed
    // the file before it could be replaced; the warnings are given once.
    bool readFailed = false;
    bool readWhole = true;
    bool missing = false;
    bool nothingToWrite = false;
    const FileChange change = [&](const FileReadResult& read, const std::string& current, std::string& replacement,
                                  std::string& error) {
        // Reset on each run, because the callback runs again when another program changed the file
        // before the replacement.
        readWhole = true;
        missing = false;
        nothingToWrite = false;
        IniDocument document(file);
        if (!document.Read(read, current)) {
            if (!readFailed) MakeLogRecord(LogLevelWarning) << "[ConfigFile] " << "Failed to read config file.";
            readFailed = true;
            // Writing back only what was read would drop the rest of the file.
            readWhole = document.ReadWhole();
            missing = document.GetReadStatus() == IniReadStatus::Missing;
            // A missing file goes on with an empty document, and so is created, unless the options
            // require the file.
            if (!readWhole || (missing && options.requireFile)) return false;
        }
        const std::vector<Change> changes = makeChanges(document);
        nothingToWrite = changes.empty();
        // Returning false here makes UpdateFileAtomically fail without writing; the caller below
        // maps that case to success.
        if (nothingToWrite) return false;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            // The first change is set on the document as read; with three changes the document
            // makes two format-and-parse round trips, one before each later change.
            if (i > 0 && !ReadBackAsWritten(document, error)) return false;
            SetValue(document, changes[i].section, changes[i].key, changes[i].value);
        }
        const bool formatted = document.FormatForFile(replacement);
        // The write error is copied even on success, so `error` reflects this run's formatting.
        error = document.GetWriteError();
        return formatted;
    };

    AtomicWriteOptions atomic;
    atomic.secret = true;  // a new config.ini receives enciphered credentials
    atomic.beforeReplaceForTesting = options.beforeReplaceForTesting;
    std::string error;
    // Causes are tested in order: nothing to write succeeds, then a partial read, then a required
    // but missing file, and otherwise the generic failure, with its detail logged at debug level.
    if (!UpdateFileAtomically(file, change, atomic, &error)) {
        if (nothingToWrite) return true;
        if (!readWhole) {
            MakeLogRecord(LogLevelWarning)
                << "[ConfigFile] " << "The config file was not read whole; it is left unchanged.";
            return false;
        }
        if (missing && options.requireFile) {
            MakeLogRecord(LogLevelWarning) << "[ConfigFile] " << "The config file is missing; it is not created.";
            return false;
        }
        MakeLogRecord(LogLevelWarning) << "[ConfigFile] " << "Failed to write config file.";
        MakeLogRecord(LogLevelDebug) << "[ConfigFile] " << error;
        return false;
    }
    return true;
}

bool ConfigFile::WriteValue(const std::string& section, const std::string& key, const std::string& value,
                            const std::string& path) {
    // A one-element list; an empty path falls back to the default in UpdateValues.
    return WriteValues({Change{section, key, value}}, path);
}
