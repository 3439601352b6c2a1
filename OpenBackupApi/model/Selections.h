#pragma once
// The service's selections, as FilterSet::EnumerateSelections hands them
// out: the plain selection texts and the selection items (each an inclusive
// or exclusive path of one plug-in, with a priority), both in reply order.
// A snapshot of one reply, never refreshed.
//
// Ownership: the caller owns the Selections. GetSelections returns an
// independent copy of the texts. GetSelectionItems returns a new iterator
// that the caller deletes, but the iterator owns nothing: its items are the
// values inside the Selections object, so neither the iterator nor an item
// taken from it may outlive that object, and the caller never deletes an
// item. One thread at a time.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "OpenBackupApi/model/Iterator.h"

namespace BackupData {
class SelectionItem;
}
namespace BackupMessages {
class EnumerateSelectionsResponse;
}

namespace BackupApi {

class SelectionItemInterface {
public:
    virtual ~SelectionItemInterface() {}
    // A value of the selection-type enumeration: 1 Inclusive, 2 Exclusive.
    virtual int GetType() = 0;
    virtual std::string GetPath() = 0;
    // A value of the selection-priority enumeration: 0 UndefinedPriority,
    // 5 LowPriority, 6 NormalPriority, 7 HighPriority.
    virtual int GetPriority() = 0;
    virtual std::string GetPluginName() = 0;
};

class SelectionItem : public SelectionItemInterface {
public:
    // An item sent without a priority has UndefinedPriority (0).
    explicit SelectionItem(const BackupData::SelectionItem& message);
    SelectionItem(const SelectionItem&) = default;
    SelectionItem& operator=(const SelectionItem&) = default;
    ~SelectionItem() override;

    int GetType() override { return type_; }
    std::string GetPath() override { return path_; }
    int GetPriority() override { return priority_; }
    std::string GetPluginName() override { return pluginName_; }

private:
    std::int32_t type_;
    std::string path_;
    std::int32_t priority_;
    std::string pluginName_;
};

class SelectionsInterface {
public:
    virtual ~SelectionsInterface() {}
    // A copy of the selection texts.
    virtual std::vector<std::string> GetSelections() = 0;
    // A new non-owning iterator over the items (see above).
    virtual Iterator<SelectionItemInterface>* GetSelectionItems() = 0;
};

class Selections : public SelectionsInterface {
public:
    explicit Selections(const BackupMessages::EnumerateSelectionsResponse& response);
    Selections(const Selections&) = delete;
    Selections& operator=(const Selections&) = delete;
    ~Selections() override;

    std::vector<std::string> GetSelections() override { return selections_; }
    Iterator<SelectionItemInterface>* GetSelectionItems() override;

private:
    std::vector<std::string> selections_;
    // A list, so that the items never move while iterators point at them.
    std::list<SelectionItem> items_;
};

}  // namespace BackupApi
