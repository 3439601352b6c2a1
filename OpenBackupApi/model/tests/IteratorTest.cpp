/*
 * Tests Iterator<T>, a one-way queue of item pointers filled with AddNewItem and walked with Next
 * and Current. When the iterator owns its items, whatever Current hands out becomes the caller's.
 * On destruction it deletes only the items it never handed out; a non-owning iterator deletes
 * none. Adding after a non-null item was handed out throws std::logic_error. OwningIteratorOf and
 * NonOwningIteratorOf fill an iterator from a container. Item records its id on destruction, so
 * each test checks which items were deleted and in what order.
 */
#include "OpenBackupApi/model/Iterator.h"

#include "OpenBackupApi/model/IteratorOf.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

// Items that report their deletion.
class Item {
public:
    // deleted points at the test's vector, which must outlive every Item.
    Item(int id, std::vector<int>* deleted) : id_(id), deleted_(deleted) {}
    // Records the id on every destruction, whether the test, an iterator or a container does it.
    virtual ~Item() { deleted_->push_back(id_); }
    int Id() const { return id_; }

private:
    int id_;
    std::vector<int>* deleted_;
};

// Adds items with ids 1 to count, in order; owns is passed straight to the iterator.
std::unique_ptr<Iterator<Item>> Filled(bool owns, int count, std::vector<int>* deleted) {
    auto iterator = std::make_unique<Iterator<Item>>(owns);
    for (int i = 1; i <= count; ++i) iterator->AddNewItem(new Item(i, deleted));
    return iterator;
}

TEST(IteratorTest, AnEmptyIteratorHasNothingToTake) {
    Iterator<Item> iterator(true);
    EXPECT_FALSE(iterator.Next());
    EXPECT_EQ(nullptr, iterator.Current());
    static_assert(!std::is_copy_constructible<Iterator<Item>>::value, "iterators are not copyable");
    static_assert(!std::is_copy_assignable<Iterator<Item>>::value, "iterators are not copyable");
}

TEST(IteratorTest, ItemsComeOutInOrderAndTheLastStaysCurrent) {
    std::vector<int> deleted;
    auto iterator = Filled(true, 3, &deleted);
    std::vector<std::unique_ptr<Item>> taken;
    while (iterator->Next()) taken.emplace_back(iterator->Current());
    ASSERT_EQ(3u, taken.size());
    EXPECT_EQ(1, taken[0]->Id());
    EXPECT_EQ(3, taken[2]->Id());
    EXPECT_FALSE(iterator->Next());
    // After the end, Current still returns the last item taken, which now belongs to the caller.
    EXPECT_EQ(taken[2].get(), iterator->Current());
    iterator.reset();
    EXPECT_TRUE(deleted.empty()) << "taken items belong to the caller";
}

TEST(IteratorTest, AnOwningIteratorDeletesOnlyTheItemsNotTaken) {
    std::vector<int> deleted;
    // Nothing is taken, so both items are deleted, in the order they were added.
    Filled(true, 2, &deleted).reset();
    EXPECT_EQ((std::vector<int>{1, 2}), deleted);

    deleted.clear();
    auto iterator = Filled(true, 5, &deleted);
    std::vector<std::unique_ptr<Item>> taken;
    // Takes ids 1 and 2, so only 3, 4 and 5 are left for the iterator to delete.
    for (int i = 0; i < 2 && iterator->Next(); ++i) taken.emplace_back(iterator->Current());
    iterator.reset();
    EXPECT_EQ((std::vector<int>{3, 4, 5}), deleted);

    // A non-owning iterator deletes nothing: its items are its maker's.
    deleted.clear();
    {
        std::vector<std::unique_ptr<Item>> managed;
        // Declared after managed, so it is destroyed first. The items it still holds are then
        // freed only by managed.
        Iterator<Item> borrowed(false);
        for (int i = 1; i <= 3; ++i) {
            managed.emplace_back(new Item(i, &deleted));
            borrowed.AddNewItem(managed.back().get());
        }
        ASSERT_TRUE(borrowed.Next());
        EXPECT_EQ(managed[0].get(), borrowed.Current());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3}), deleted) << "deleted once, by their maker";
}

TEST(IteratorTest, AddingWhileWalkingIsALogicErrorThatKeepsTheQueue) {
    std::vector<int> deleted;
    auto iterator = Filled(true, 2, &deleted);
    ASSERT_TRUE(iterator->Next());
    std::unique_ptr<Item> first(iterator->Current());
    Item extra(9, &deleted);
    try {
        // The first Next already handed out item 1, so this add throws with the exact message
        // below.
        iterator->AddNewItem(&extra);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Iterator::AddNewItem: You cannot add items while iterator is being walked through", e.what());
    }
    // Also after the queue has run empty.
    ASSERT_TRUE(iterator->Next());
    std::unique_ptr<Item> second(iterator->Current());
    EXPECT_FALSE(iterator->Next());
    EXPECT_THROW(iterator->AddNewItem(&extra), std::logic_error);
}

TEST(IteratorTest, ANullItemIsHandedOutSkippedAndLeavesFillingOpen) {
    std::vector<int> deleted;
    Iterator<Item>* iterator = new Iterator<Item>(true);
    iterator->AddNewItem(nullptr);
    iterator->AddNewItem(new Item(1, &deleted));
    // A null item still counts as an item: Next returns true and Current is null.
    ASSERT_TRUE(iterator->Next());
    EXPECT_EQ(nullptr, iterator->Current());
    // Allowed, because the only item handed out so far was null.
    iterator->AddNewItem(new Item(2, &deleted));
    IteratorInterface<Item>* asInterface = iterator;
    // Deleting through the interface frees items 1 and 2, since neither was taken.
    delete asInterface;
    EXPECT_EQ((std::vector<int>{1, 2}), deleted);

    Iterator<Item> nulls(true);
    nulls.AddNewItem(nullptr);
    // Two nulls that are never walked: destroying the owning iterator must cope with them.
    nulls.AddNewItem(nullptr);
}

TEST(IteratorTest, OwningIteratorOfDeletesWhatItMadeWhenMakingFails) {
    std::vector<int> deleted;
    const std::vector<int> ids = {1, 2, 3};
    std::unique_ptr<Iterator<Item>> made(BackupApi::OwningIteratorOf<Item>(
        ids, [&](int id) { return std::make_unique<Item>(id, &deleted); }));
    ASSERT_TRUE(made->Next());
    EXPECT_EQ(1, made->Current()->Id());
    delete made->Current();
    made.reset();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), deleted);

    deleted.clear();
    EXPECT_THROW(BackupApi::OwningIteratorOf<Item>(ids,
                                                   [&](int id) -> Item* {
                                                       // Fails on the third id, after items 1 and 2 were
                                                       // made.
                                                       if (id == 3) throw std::runtime_error("no third");
                                                       return new Item(id, &deleted);
                                                   }),
                 std::runtime_error);
    EXPECT_EQ((std::vector<int>{1, 2}), deleted) << "nothing made before the failure is left behind";
}

TEST(IteratorTest, NonOwningIteratorOfLendsHeldValuesAndRecords) {
    std::vector<int> deleted;
    // A list, because growing a vector would move Items and destroy the old ones, recording
    // deletions the test never made.
    std::list<Item> values;
    values.emplace_back(1, &deleted);
    values.emplace_back(2, &deleted);
    std::vector<std::unique_ptr<Item>> records;
    records.push_back(std::make_unique<Item>(3, &deleted));
    {
        std::unique_ptr<Iterator<Item>> lent(BackupApi::NonOwningIteratorOf<Item>(values));
        ASSERT_TRUE(lent->Next());
        EXPECT_EQ(&values.front(), lent->Current());
        std::unique_ptr<Iterator<Item>> lentRecords(BackupApi::NonOwningIteratorOf<Item>(records));
        ASSERT_TRUE(lentRecords->Next());
        EXPECT_EQ(records[0].get(), lentRecords->Current());
        EXPECT_FALSE(lentRecords->Next());
    }
    EXPECT_TRUE(deleted.empty()) << "the items stay their holder's";
}

}  // namespace
