#pragma once
// The fixed vocabulary of the client's settings: where a setting lives in
// config.ini (ConfigFilePlaces) and what it is (SettingDescriptors), with
// look-ups by name and enumerators by category and by group.
//
// Both tables are built once, on first use (thread-safe), from the key
// constants of SettingKeys.h, and are read-only afterwards.

#include <memory>
#include <string>
#include <vector>

// The kind of value a setting holds. Kept as data; nothing in the system
// branches on it.
struct SettingType {
    enum Value {
        Number = 0,  // an integer
        Flag = 1,    // a yes/no value
        Text = 2,    // free text
    };
};

// Where one setting is stored in config.ini.
struct ConfigFilePlace {
    std::string setting;  // the name in a SettingsStore
    std::string section;  // the config.ini section
    std::string key;      // the key within that section
};

// The description of one setting.
struct SettingDescriptor {
    std::string name;
    std::string category;
    int type = SettingType::Text;  // a SettingType::Value
    // 1: written back by ConfigFileSettings::Save (when it has a place);
    // 2: the remaining settings of the client; 4: IsInReserveMode,
    // ReserveModeMessage and Version.
    int group = 0;
    int mask = 0;  // carried along as data; not interpreted here
};

// The 28 config.ini places, in table order.
const std::vector<ConfigFilePlace>& ConfigFilePlaces();
// The 84 setting descriptors, in table order (grouped by category).
const std::vector<SettingDescriptor>& SettingDescriptors();

// Copies the first place whose setting equals the name exactly into `place`
// and returns true; returns false and leaves `place` untouched otherwise.
bool FindConfigFilePlace(const std::string& setting, ConfigFilePlace& place);

// The first descriptor of that exact name. Raises Exception 101
// ("Setting \"<name>\" descriptor is not available.") when there is none.
const SettingDescriptor& FindSettingDescriptor(const std::string& name);

// A forward-only walk over the descriptor table.
class SettingDescriptorEnumerator {
public:
    virtual bool Next(SettingDescriptor& descriptor) = 0;
    virtual ~SettingDescriptorEnumerator() = default;
};

// Walks the table in order, yielding the rows that pass both filters. An
// empty category and a group of 0 match every row. Once Next has returned
// false it keeps returning false.
class FilteredSettingDescriptorEnumerator : public SettingDescriptorEnumerator {
public:
    explicit FilteredSettingDescriptorEnumerator(std::string category);
    explicit FilteredSettingDescriptorEnumerator(int group);

    bool Next(SettingDescriptor& descriptor) override;

private:
    std::size_t position_ = 0;
    std::string category_;
    int group_ = 0;
};

// The rows of one category; "All" (exactly so) and the empty text mean every
// category.
std::shared_ptr<SettingDescriptorEnumerator> EnumerateSettingDescriptors(const std::string& category);
// The rows of group 1, every category.
std::shared_ptr<SettingDescriptorEnumerator> EnumerateGroup1SettingDescriptors();
// The rows of group 2, every category.
std::shared_ptr<SettingDescriptorEnumerator> EnumerateGroup2SettingDescriptors();
