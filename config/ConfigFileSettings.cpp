#include "config/ConfigFileSettings.h"

#include "config/ConfigFile.h"
#include "config/SettingDescriptors.h"

#include <vector>

namespace {

const char* const kLoadedSections[] = {
    "General", "Cache", "Restore", "UnattendedInstallation", "Logging",
    "Recovery", "Backup", "Exchange", "VirtualDrive",
};

}  // namespace

SettingsSource::~SettingsSource() = default;

ConfigFileSettings::ConfigFileSettings(std::string path, bool rewritePlainValues)
    : path_(std::move(path)), rewritePlainValues_(rewritePlainValues) {}

ConfigFileSettings::~ConfigFileSettings() = default;

SettingsStore ConfigFileSettings::Load() {
    SettingsStore store;
    std::vector<ConfigFile::Change> rewrites;
    for (const char* section : kLoadedSections) {
        SettingsStore plainValues;
        ConfigFile::LoadSection(section, store, path_, &plainValues);
        if (!rewritePlainValues_) continue;
        for (const auto& entry : plainValues.GetEntries()) rewrites.push_back({section, entry.first, entry.second});
    }
    ConfigFile::WriteValues(rewrites, path_);
    return store;
}

void ConfigFileSettings::Save(const SettingsStore& store) {
    std::vector<ConfigFile::Change> changes;
    std::shared_ptr<SettingDescriptorEnumerator> descriptors = EnumerateGroup1SettingDescriptors();
    SettingDescriptor descriptor;
    while (descriptors->Next(descriptor)) {
        ConfigFilePlace place;
        if (!FindConfigFilePlace(descriptor.name, place)) continue;
        SettingValue setting = store.Get(descriptor.name);
        if (setting.IsEmpty()) continue;
        changes.push_back({place.section, place.key, setting.AsString()});
    }
    ConfigFile::WriteValues(changes, path_);
}
