#pragma once
// The client's config.ini bound to a path, read into a SettingsStore and
// written back from one.

#include "config/SettingsStore.h"

#include <functional>
#include <string>

// A settings file.
class SettingsSource {
public:
    virtual void Save(const SettingsStore& store) = 0;
    virtual SettingsStore Load() = 0;
    virtual ~SettingsSource();
};

// config.ini bound to a path (the default path when empty, looked up at every
// access). Nothing is cached: every operation reads the file afresh.
class ConfigFileSettings : public SettingsSource {
public:
    // With `rewritePlainValues`, Load writes back in enciphered form every
    // value of an enciphered key that it found stored in plain text, all in
    // one locked read-modify-write of the file as it then stands (see
    // Update), which creates no file.
    ConfigFileSettings(std::string path, bool rewritePlainValues);
    ~ConfigFileSettings() override;

    // A new store holding the values of the sections "General", "Cache",
    // "Restore", "UnattendedInstallation", "Logging", "Recovery", "Backup",
    // "Exchange" and "VirtualDrive", read in that order (a key of several of
    // them keeps the value of the last). With the rewrite, the store holds
    // what the last whole read of the file found (that of the rewrite, when
    // there is one). Throws nothing on account of the file.
    SettingsStore Load() override;

    // What Load (without the rewrite) gives for a file that holds `bytes`,
    // read by the caller: a check of the very bytes that it then uses, such
    // as those a copy writes. Reads no file.
    static SettingsStore LoadFromBytes(const std::string& bytes);

    // Writes, in descriptor order, every setting of the store that belongs to
    // descriptor group 1 and has a config.ini place, in one write of the file
    // (ConfigFile::WriteValues): the file gets all of them or, when the write
    // fails, keeps what it held. Never removes a key; throws nothing on
    // account of the file.
    void Save(const SettingsStore& store) override;

    // Load, `edit`, Save in one read-modify-write of the file under its lock
    // (ConfigFile::UpdateValues): the store that `edit` changes holds what
    // the file holds at that moment, and when another program changes the
    // file before it is replaced, a new store is loaded from what it then
    // holds and edited again (`edit` may run more than once). What is
    // written back is what Save writes of the edited store: every placed
    // group 1 setting that the file holds, in the form Save gives it
    // (enciphered, normalised), and the edited ones. False, with a warning
    // logged, when the file is missing (an update never creates one), was
    // not read whole, or could not be written; the file is then as it was,
    // except when only the sync of its folder after the replacement failed:
    // the new file is then in place, but may not survive a crash of the
    // machine. Exceptions of `edit` pass to the caller, with the file
    // untouched.
    bool Update(const std::function<void(SettingsStore& store)>& edit);

    const std::string& GetPath() const { return path_; }

    // Runs in every write of the file by this object, after the new bytes
    // are in their temporary file and before the check that the file is
    // still what was read: tests change the file there as another program
    // would.
    void SetBeforeReplaceForTesting(std::function<void()> hook) { beforeReplace_ = std::move(hook); }

private:
    std::string path_;
    bool rewritePlainValues_;
    std::function<void()> beforeReplace_;
};
