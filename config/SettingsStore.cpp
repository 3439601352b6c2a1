#include "config/SettingsStore.h"

#include "foundation/Exception.h"
#include "foundation/NumberScan.h"
#include "foundation/NumberText.h"

namespace {

[[noreturn]] void ThrowUnspecified(const std::string& name) {
    MessageStream stream(kErrorUndeclaredSetting);
    stream << "Unspecified setting \"" << name << "\" used.";
    ThrowWithCode(stream);
}

// As formatted extraction in the classic locale reads a signed decimal
// integer (kLeadingIntegerInRange): leading white space, an optional sign,
// digits up to the first character that cannot continue the number. No
// number, or a number out of range of the type, gives 0.
template <typename T>
T ParseInteger(const std::string& text) {
    return ReadIntegerOrZero<T>(text, kLeadingIntegerInRange);
}

}  // namespace

// ---- SettingValue --------------------------------------------------------

SettingValue::SettingValue(const SettingsStore& store, std::string name)
    : store_(store), name_(std::move(name)) {}

bool SettingValue::IsEmpty() const { return !store_.Contains(name_); }

bool SettingValue::HasValue() const { return store_.Contains(name_); }

std::string SettingValue::AsString() const {
    std::string value;
    if (!store_.Lookup(name_, &value)) ThrowUnspecified(name_);
    return value;
}

std::int32_t SettingValue::AsInt() const { return ParseInteger<std::int32_t>(AsString()); }

std::int64_t SettingValue::AsInt64() const { return ParseInteger<std::int64_t>(AsString()); }

// The defaulted reads test and read in one lock hold, so that an entry erased
// by another thread in between gives the default rather than an error.
std::string SettingValue::AsString(const std::string& defaultValue) const {
    std::string value;
    if (!store_.Lookup(name_, &value)) return defaultValue;
    return value;
}

std::int32_t SettingValue::AsInt(std::int32_t defaultValue) const {
    std::string value;
    if (!store_.Lookup(name_, &value)) return defaultValue;
    return ParseInteger<std::int32_t>(value);
}

std::int64_t SettingValue::AsInt64(std::int64_t defaultValue) const {
    std::string value;
    if (!store_.Lookup(name_, &value)) return defaultValue;
    return ParseInteger<std::int64_t>(value);
}

// ---- WritableSettingValue ------------------------------------------------

WritableSettingValue::WritableSettingValue(SettingsStore& store, std::string name)
    : SettingValue(store, name), target_(store) {}

void WritableSettingValue::SetString(const std::string& value) { target_.Set(name_, value); }

void WritableSettingValue::SetInt(std::int32_t value) { target_.Set(name_, Int64ToString(value)); }

void WritableSettingValue::SetInt64(std::int64_t value) { target_.Set(name_, Int64ToString(value)); }

// ---- SettingsStore -------------------------------------------------------

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(const SettingsStore& other) {
    std::lock_guard<std::mutex> lock(other.mutex_);
    entries_ = other.entries_;
}

SettingsStore& SettingsStore::operator=(const SettingsStore& other) {
    // The lock is not recursive: assigning a store to itself must not take
    // it twice, and has nothing to do anyway.
    if (this == &other) return *this;
    // Both locks at once, in an order that cannot dead-lock against an
    // assignment the other way round on another thread.
    std::scoped_lock lock(mutex_, other.mutex_);
    entries_ = other.entries_;
    return *this;
}

SettingsStore::~SettingsStore() = default;

SettingValue SettingsStore::Get(const std::string& name) const { return SettingValue(*this, name); }

WritableSettingValue SettingsStore::GetForWrite(const std::string& name) {
    return WritableSettingValue(*this, name);
}

void SettingsStore::Erase(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(name);
}

void SettingsStore::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

void SettingsStore::Merge(const std::map<std::string, std::string>& entries) {
    for (const auto& entry : entries) GetForWrite(entry.first).SetString(entry.second);
}

std::map<std::string, std::string> SettingsStore::GetEntries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

bool SettingsStore::Lookup(const std::string& name, std::string* value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    *value = it->second;
    return true;
}

bool SettingsStore::Contains(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.count(name) != 0;
}

void SettingsStore::Set(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[name] = value;
}
