#pragma once
// Builds an owning Iterator from a sequence (a repeated field of a reply, or
// a producer's own list): one new item per element, in order. When making or
// appending an item fails, the iterator built so far is deleted, and with it
// every item already appended; the failure passes to the caller.

#include <memory>

#include "OpenBackupApi/model/Iterator.h"

namespace BackupApi {

// `make(element)` returns a new item (a pointer or std::unique_ptr of a
// class derived from Item). The caller owns the returned iterator.
template <class Item, class Elements, class Make>
Iterator<Item>* OwningIteratorOf(const Elements& elements, Make make) {
    auto iterator = std::make_unique<Iterator<Item>>(true);
    for (const auto& element : elements) {
        std::unique_ptr<Item> item(make(element));
        iterator->AddNewItem(item.get());
        item.release();
    }
    return iterator.release();
}

}  // namespace BackupApi
