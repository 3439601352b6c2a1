#pragma once
// The one sequence type of the client library. A producer builds the whole
// sequence (AddNewItem, in the order of its source) before it hands the
// iterator out; the caller walks it once with Next and Current.
//
// Ownership: an owning iterator deletes, when it is destroyed, the items that
// were never taken; an item taken with Next belongs to the caller from then
// on. A non-owning iterator deletes nothing: its items stay with the manager
// that made them. Iterators are not copyable (a copy would delete the items
// twice). One thread at a time.

#include <deque>
#include <stdexcept>

// The abstract interface: Next, Current, virtual destructor.
template <class T>
class IteratorInterface {
public:
    // Takes the front item; false when there is none (Current keeps its
    // value then).
    virtual bool Next() = 0;
    // The item taken by the last successful Next; null before the first.
    virtual T* Current() = 0;
    virtual ~IteratorInterface() {}
};

template <class T>
class Iterator : public IteratorInterface<T> {
public:
    explicit Iterator(bool ownsItems) : current_(nullptr), ownsItems_(ownsItems) {}
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    ~Iterator() override {
        if (ownsItems_) {
            // Front first; items already taken are the caller's.
            while (!items_.empty()) {
                current_ = items_.front();
                items_.pop_front();
                delete current_;
            }
        }
    }

    // Appends `item` at the back. Only while filling (Current is null): a
    // walked iterator raises std::logic_error and keeps its queue.
    void AddNewItem(T* item) {
        if (current_ != nullptr) {
            throw std::logic_error(
                "Iterator::AddNewItem: You cannot add items while iterator is being walked through");
        }
        items_.push_back(item);
    }

    bool Next() override {
        if (items_.empty()) return false;
        current_ = items_.front();
        items_.pop_front();
        return true;
    }

    T* Current() override { return current_; }

private:
    std::deque<T*> items_;
    T* current_;
    bool ownsItems_;
};

namespace BackupApi {
using ::Iterator;
using ::IteratorInterface;
}  // namespace BackupApi
