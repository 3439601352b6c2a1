#pragma once
// The in-memory form of the client's settings: a map from setting name to
// text, guarded by one lock per store.
//
// Names are compared exactly (case-sensitive, byte-wise). A setting is absent
// only when the store holds no entry under its name: an entry whose text is
// empty is present and reads as an empty text or 0. Values are always held as
// text; a value gets a type only when it is read or written through an
// accessor. The store knows nothing of defaults or of config.ini.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class SettingsStore;

// A read accessor bound to one store and one setting name. It takes no lock
// while idle and caches nothing: every operation consults the store at the
// time of the call, under the store's lock for that operation only. An
// accessor must not outlive its store.
class SettingValue {
public:
    // True when the store holds no entry under the name (an entry with an
    // empty text is not "empty" in this sense).
    bool IsEmpty() const;
    bool HasValue() const;

    // Reads without a default raise Exception 106 naming the setting when it
    // is absent.
    std::string AsString() const;
    std::int32_t AsInt() const;
    std::int64_t AsInt64() const;

    // Reads with a default: the default when absent; a present value is read
    // as without default (a present value that is not a number gives 0).
    std::string AsString(const std::string& defaultValue) const;
    std::int32_t AsInt(std::int32_t defaultValue) const;
    std::int64_t AsInt64(std::int64_t defaultValue) const;

    const std::string& GetName() const { return name_; }

protected:
    friend class SettingsStore;
    SettingValue(const SettingsStore& store, std::string name);

    const SettingsStore& store_;
    std::string name_;
};

// A read accessor that can also write its setting; made only by
// SettingsStore::GetForWrite.
class WritableSettingValue : public SettingValue {
public:
    void SetString(const std::string& value);
    void SetInt(std::int32_t value);
    void SetInt64(std::int64_t value);

private:
    friend class SettingsStore;
    WritableSettingValue(SettingsStore& store, std::string name);

    SettingsStore& target_;
};

class SettingsStore {
public:
    SettingsStore();
    SettingsStore(const SettingsStore& other);
    SettingsStore& operator=(const SettingsStore& other);
    ~SettingsStore();

    // Accessors: never fail, take no lock, create no entry.
    SettingValue Get(const std::string& name) const;
    WritableSettingValue GetForWrite(const std::string& name);

    // Removes the entry of that name; an absent name is no error.
    void Erase(const std::string& name);
    // Removes every entry.
    void Clear();
    // Sets every pair of the map, in name order, each under its own lock
    // hold. Entries the map does not name stay as they are.
    void Merge(const std::map<std::string, std::string>& entries);

    // A copy of every entry, taken under one lock hold, in name order.
    std::map<std::string, std::string> GetEntries() const;

private:
    friend class SettingValue;
    friend class WritableSettingValue;

    // Copies the text out under the lock; false when absent.
    bool Lookup(const std::string& name, std::string* value) const;
    bool Contains(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> entries_;
};
