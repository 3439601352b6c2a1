#pragma once
// A settings group: the client's view of one category of the backup
// service's key/value settings ("All", "Versioning", "Local", ...).
//
// The client makes a new group on every GetSettings, filled from the service
// at once when asked. The caller reads and changes values locally and writes
// them all back with one Save. Keys are unique, compared byte by byte (case
// matters) and kept in ascending byte order; nothing is ever removed.
//
// Ownership: the caller owns the group and each key iterator it hands out;
// texts returned as character pointers belong to the group (a value until
// its key is set again) or to the iterator. The group holds a copy of the
// client's RemoteCall and must not outlive the client; an iterator is
// independent of its group and may outlive it. One thread at a time.
//
// Failures: loading and Save raise what the remote call raises
// (BackupClientException); a failed load makes no group, a failed Save
// leaves the values as they were. A null key or value raises
// InvalidArgumentException (105).

#include <map>
#include <string>
#include <vector>

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/Iterator.h"

namespace BackupApi {

class SettingsGroup {
public:
    virtual ~SettingsGroup() {}
    // Sends every key and value, in key order, in one SaveSettings call.
    virtual void Save() = 0;
    virtual const char* GetCategory() = 0;
    // The value of `key`, or null when the group has no such key (a key with
    // an empty value gives an empty text).
    virtual const char* GetValue(const char* key) = 0;
    // Inserts or replaces; local only.
    virtual void SetValue(const char* key, const char* value) = 0;
    // A new iterator over a copy of the keys as they are now, in key order;
    // Current gives the key text.
    virtual IteratorInterface<const char>* Enumerate() = 0;
};

// The group of one category, backed by the service's EnumerateSettings and
// SaveSettings.
class ServiceSettingsGroup : public SettingsGroup {
public:
    // With `load`, reads the category's settings before it returns (a key
    // the reply holds twice keeps its later value); otherwise starts empty
    // and calls nothing. `category` must not be null.
    ServiceSettingsGroup(const RemoteCall& remoteCall, const char* category, bool load);
    ServiceSettingsGroup(const ServiceSettingsGroup&) = delete;
    ServiceSettingsGroup& operator=(const ServiceSettingsGroup&) = delete;
    ~ServiceSettingsGroup() override;

    void Save() override;
    const char* GetCategory() override { return category_.c_str(); }
    const char* GetValue(const char* key) override;
    void SetValue(const char* key, const char* value) override;
    IteratorInterface<const char>* Enumerate() override;

private:
    RemoteCall remoteCall_;
    std::string category_;
    std::map<std::string, std::string> values_;
};

// The keys of a group at the time Enumerate was called. Next moves to the
// first key, then on by one; once past the last key it stays there and
// returns false. Current is the key at the position (null before the first
// successful Next and past the end).
class SettingsKeyIterator : public IteratorInterface<const char> {
public:
    explicit SettingsKeyIterator(std::vector<std::string> keys);
    SettingsKeyIterator(const SettingsKeyIterator&) = delete;
    SettingsKeyIterator& operator=(const SettingsKeyIterator&) = delete;
    ~SettingsKeyIterator() override;

    bool Next() override;
    const char* Current() override;

private:
    std::vector<std::string> keys_;
    bool started_ = false;
    std::size_t position_ = 0;
};

}  // namespace BackupApi
