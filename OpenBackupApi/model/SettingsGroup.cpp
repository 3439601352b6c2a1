/*
 * Keeps one category's settings in a local std::map from keys to values. The constructor fills it
 * with one EnumerateSettings call when asked, and Save writes it back whole. GetValue and SetValue
 * touch only the map, so nothing reaches the service until Save. Enumerate copies the keys into a
 * SettingsKeyIterator, which owns that copy and has no link back to the group.
 */
#include "OpenBackupApi/model/SettingsGroup.h"

#include <utility>

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {
namespace {
using Services = BackupServices::CommunicationService;
}  // namespace

ServiceSettingsGroup::ServiceSettingsGroup(const RemoteCall& remoteCall, const char* category, bool load)
    : remoteCall_(remoteCall),
      category_(RequireText(category, "BackupApi::SettingsGroup::SettingsGroup", "category")) {
    // The category is checked first, so a null category raises even when nothing is loaded.
    if (!load) return;
    BackupMessages::EnumerateSettingsRequest request;
    request.set_path(category_);
    const auto response = remoteCall_.Call(&Services::EnumerateSettings, request);
    for (const BackupData::KeyValuePair& pair : response.pairs()) values_[pair.key()] = pair.value();
}

ServiceSettingsGroup::~ServiceSettingsGroup() = default;

void ServiceSettingsGroup::Save() {
    BackupMessages::SaveSettingsRequest request;
    for (const auto& entry : values_) {
        BackupData::KeyValuePair* pair = request.add_pairs();
        pair->set_key(entry.first);
        pair->set_value(entry.second);
    }
    remoteCall_.Call(&Services::SaveSettings, request);
}

const char* ServiceSettingsGroup::GetValue(const char* key) {
    // find, not operator[], so a missing key gives null without being inserted.
    const auto found = values_.find(RequireText(key, "BackupApi::SettingsGroup::GetValue", "key"));
    return found == values_.end() ? nullptr : found->second.c_str();
}

void ServiceSettingsGroup::SetValue(const char* key, const char* value) {
    // The key is checked before the value, so a null key raises first, and either failure leaves
    // the map unchanged.
    const char* checkedKey = RequireText(key, "BackupApi::SettingsGroup::SetValue", "key");
    values_[checkedKey] = RequireText(value, "BackupApi::SettingsGroup::SetValue", "value");
}

IteratorInterface<const char>* ServiceSettingsGroup::Enumerate() {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return new SettingsKeyIterator(std::move(keys));
}

SettingsKeyIterator::SettingsKeyIterator(std::vector<std::string> keys) : keys_(std::move(keys)) {}

SettingsKeyIterator::~SettingsKeyIterator() = default;

// With keys {a, b}, the first Next selects a, the second b, and the third moves position_ to 2 and
// returns false; later calls stay at 2. With no keys, the first Next returns false.
bool SettingsKeyIterator::Next() {
    if (!started_) {
        started_ = true;
    } else if (position_ < keys_.size()) {
        ++position_;
    }
    return position_ < keys_.size();
}

const char* SettingsKeyIterator::Current() {
    if (!started_ || position_ >= keys_.size()) return nullptr;
    return keys_[position_].c_str();
}

}  // namespace BackupApi
