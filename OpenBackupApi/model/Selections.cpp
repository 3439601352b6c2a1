/*
 * Copies one EnumerateSelectionsResponse into owned values, the texts into a vector and each
 * selection item into a SelectionItem in a list, and hands out iterators over that list.
 */
#include "OpenBackupApi/model/Selections.h"

#include "Messages.pb.h"
#include "OpenBackupApi/model/IteratorOf.h"

namespace BackupApi {

SelectionItem::SelectionItem(const BackupData::SelectionItem& message)
    : type_(message.type()), path_(message.path()), priority_(message.priority()), pluginName_(message.plugin_name()) {}

SelectionItem::~SelectionItem() = default;

Selections::Selections(const BackupMessages::EnumerateSelectionsResponse& response)
    : selections_(response.selections().begin(), response.selections().end()) {
    // Each SelectionItem is built in place from its message, keeping reply order.
    for (const BackupData::SelectionItem& item : response.selection_item()) items_.emplace_back(item);
}

Selections::~Selections() = default;

Iterator<SelectionItemInterface>* Selections::GetSelectionItems() {
    return NonOwningIteratorOf<SelectionItemInterface>(items_);
}

}  // namespace BackupApi
