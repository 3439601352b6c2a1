#include "OpenBackupApi/model/Selections.h"

#include <memory>

#include "Messages.pb.h"

namespace BackupApi {

SelectionItem::SelectionItem(const BackupData::SelectionItem& message)
    : type_(message.type()), path_(message.path()), priority_(message.priority()), pluginName_(message.plugin_name()) {}

SelectionItem::~SelectionItem() = default;

Selections::Selections(const BackupMessages::EnumerateSelectionsResponse& response)
    : selections_(response.selections().begin(), response.selections().end()) {
    for (const BackupData::SelectionItem& item : response.selection_item()) items_.emplace_back(item);
}

Selections::~Selections() = default;

Iterator<SelectionItemInterface>* Selections::GetSelectionItems() {
    auto iterator = std::make_unique<Iterator<SelectionItemInterface>>(false);
    for (SelectionItem& item : items_) iterator->AddNewItem(&item);
    return iterator.release();
}

}  // namespace BackupApi
