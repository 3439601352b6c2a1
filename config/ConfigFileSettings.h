#pragma once
// The client's config.ini bound to a path, read into a SettingsStore and
// written back from one.

#include "config/SettingsStore.h"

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
    // one write of the file once every section is read.
    ConfigFileSettings(std::string path, bool rewritePlainValues);
    ~ConfigFileSettings() override;

    // A new store holding the values of the sections "General", "Cache",
    // "Restore", "UnattendedInstallation", "Logging", "Recovery", "Backup",
    // "Exchange" and "VirtualDrive", read in that order (a key of several of
    // them keeps the value of the last). Throws nothing on account of the
    // file.
    SettingsStore Load() override;

    // Writes, in descriptor order, every setting of the store that belongs to
    // descriptor group 1 and has a config.ini place, in one write of the file
    // (ConfigFile::WriteValues): the file gets all of them or, when the write
    // fails, keeps what it held. Never removes a key; throws nothing on
    // account of the file.
    void Save(const SettingsStore& store) override;

    const std::string& GetPath() const { return path_; }

private:
    std::string path_;
    bool rewritePlainValues_;
};
