#include "config/ConfigFileSettings.h"

#include "config/ConfigFile.h"
#include "config/IniDocument.h"
#include "config/SettingDescriptors.h"

#include <vector>

namespace {

const char* const kLoadedSections[] = {
    "General", "Cache", "Restore", "UnattendedInstallation", "Logging",
    "Recovery", "Backup", "Exchange", "VirtualDrive",
};

// The sections of a document read into `store`, in order (a key of several
// of them keeps the value of the last); the values of enciphered keys that
// were stored in plain text also into `rewrites`, when given.
void LoadSections(const IniDocument& document, SettingsStore& store, std::vector<ConfigFile::Change>* rewrites) {
    for (const char* section : kLoadedSections) {
        SettingsStore plainValues;
        ConfigFile::LoadSection(document, section, store, &plainValues);
        if (rewrites == nullptr) continue;
        for (const auto& entry : plainValues.GetEntries()) rewrites->push_back({section, entry.first, entry.second});
    }
}

// What Save writes of a store: in descriptor order, every group 1 setting
// that has a config.ini place and a value.
std::vector<ConfigFile::Change> PlacedValues(const SettingsStore& store) {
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
    return changes;
}

ConfigWriteOptions WriteOptionsOf(bool requireFile, const std::function<void()>& beforeReplace) {
    ConfigWriteOptions options;
    options.requireFile = requireFile;
    options.beforeReplaceForTesting = beforeReplace;
    return options;
}

}  // namespace

SettingsSource::~SettingsSource() = default;

ConfigFileSettings::ConfigFileSettings(std::string path, bool rewritePlainValues)
    : path_(std::move(path)), rewritePlainValues_(rewritePlainValues) {}

ConfigFileSettings::~ConfigFileSettings() = default;

SettingsStore ConfigFileSettings::Load() {
    SettingsStore store;
    std::vector<ConfigFile::Change> rewrites;
    IniDocument document(path_.empty() ? ConfigFile::GetDefaultPath() : path_);
    if (document.Read()) LoadSections(document, store, rewritePlainValues_ ? &rewrites : nullptr);
    if (rewrites.empty()) return store;
    // The rewrite is made from the file as it stands under its lock, not
    // from the read above: a value that another program stored meanwhile is
    // not put back, and a file removed meanwhile is not created again.
    const ConfigFile::ChangeMaker change = [&store](const IniDocument& current) {
        store = SettingsStore();
        std::vector<ConfigFile::Change> found;
        LoadSections(current, store, &found);
        return found;
    };
    ConfigFile::UpdateValues(change, path_, WriteOptionsOf(true, beforeReplace_));
    return store;
}

SettingsStore ConfigFileSettings::LoadFromBytes(const std::string& bytes) {
    SettingsStore store;
    IniDocument document{std::string()};
    if (document.Read(FileReadResult(), bytes)) LoadSections(document, store, nullptr);
    return store;
}

void ConfigFileSettings::Save(const SettingsStore& store) {
    ConfigFile::WriteValues(PlacedValues(store), path_, WriteOptionsOf(false, beforeReplace_));
}

bool ConfigFileSettings::Update(const std::function<void(SettingsStore& store)>& edit) {
    const ConfigFile::ChangeMaker change = [&edit](const IniDocument& current) {
        SettingsStore store;
        LoadSections(current, store, nullptr);
        edit(store);
        return PlacedValues(store);
    };
    return ConfigFile::UpdateValues(change, path_, WriteOptionsOf(true, beforeReplace_));
}
