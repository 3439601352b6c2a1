#pragma once
// Builds the model's Iterators from sequences, in order, the one way each
// kind is made:
// - OwningIteratorOf: one new item per element (of a repeated field of a
//   reply, or of a producer's own list), owned by the iterator until taken.
//   When making or appending an item fails, the iterator built so far is
//   deleted, and with it every item already appended; the failure passes to
//   the caller.
// - NonOwningIteratorOf: the items a holder keeps (values, or records held
//   by std::unique_ptr), which stay the holder's; the iterator deletes none
//   of them and must not be walked after the holder drops them.
// The caller owns the returned iterator either way. One thread at a time.

#include <memory>

#include "OpenBackupApi/model/Iterator.h"

namespace BackupApi {

// `make(element)` returns a new item (a pointer or std::unique_ptr of a
// class derived from Item).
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

namespace iterator_of_detail {
template <class T>
T* AddressOf(T& held) {
    return &held;
}
template <class T>
T* AddressOf(std::unique_ptr<T>& held) {
    return held.get();
}
}  // namespace iterator_of_detail

// Every element of `held` (a value of a class derived from Item, or a
// std::unique_ptr of one), in order.
template <class Item, class Held>
Iterator<Item>* NonOwningIteratorOf(Held& held) {
    auto iterator = std::make_unique<Iterator<Item>>(false);
    for (auto& element : held) iterator->AddNewItem(iterator_of_detail::AddressOf(element));
    return iterator.release();
}

}  // namespace BackupApi
