#include "config/ConfigFileSettings.h"

#include "config/ConfigFile.h"
#include "config/SettingDescriptors.h"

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
    for (const char* section : kLoadedSections) {
        SettingsStore plainValues;
        ConfigFile::LoadSection(section, store, path_, &plainValues);
        if (!rewritePlainValues_) continue;
        for (const auto& entry : plainValues.GetEntries()) {
            ConfigFile::WriteValue(section, entry.first, entry.second, path_);
        }
    }
    return store;
}

void ConfigFileSettings::Save(const SettingsStore& store) {
    std::shared_ptr<SettingDescriptorEnumerator> descriptors = EnumerateGroup1SettingDescriptors();
    SettingDescriptor descriptor;
    while (descriptors->Next(descriptor)) {
        ConfigFilePlace place;
        if (!FindConfigFilePlace(descriptor.name, place)) continue;
        SettingValue setting = store.Get(descriptor.name);
        if (setting.IsEmpty()) continue;
        ConfigFile::WriteValue(place.section, place.key, setting.AsString(), path_);
    }
}
