/*
 * Checks SettingsStore through its SettingValue handles. GetForWrite gives a handle whose setters
 * create or replace a name's text, and Get gives one whose readers parse that text, or, for an
 * absent name, return the caller's default or throw. The cases fix several rules: number parsing
 * follows stream-extraction rules, empty text counts as present, and reading an absent name
 * inserts nothing. They also check case-sensitive names and Merge, Erase and Clear. Copies and
 * assignments must keep each store whole, including self-assignment and cross-assignment from two
 * threads.
 */
#include "config/SettingsStore.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace {

// Leading spaces and a sign are accepted, and reading stops at the first character that cannot
// continue the number: "12abc" gives 12, "1.9" gives 1 and "0x1A" gives the leading 0. Text with
// no digits, or a value out of range, gives 0, so "4294967296" is 0 as 32 bits but exact as 64
// bits.
TEST(SettingsStoreTest, IntegerReadsFollowFormattedExtraction) {
    struct Case {
        const char* text;
        std::int32_t as32;
        std::int64_t as64;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {"  7", 7, 7},
        {"-3", -3, -3},
        {"+8", 8, 8},
        {"12abc", 12, 12},
        {"1.9", 1, 1},
        {"0x1A", 0, 0},
        {"true", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"4294967296", 0, 4294967296LL},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), -2147483648LL},
        {"2147483648", 0, 2147483648LL},
        {"99999999999999999999", 0, 0},
    };
    SettingsStore store;
    // One store is reused, so each SetString replaces the previous case's text under the same
    // name.
    for (const Case& c : cases) {
        // Puts the failing case's text into every failure message of this iteration.
        SCOPED_TRACE(c.text);
        store.GetForWrite("N").SetString(c.text);
        EXPECT_EQ(c.as32, store.Get("N").AsInt());
        EXPECT_EQ(c.as64, store.Get("N").AsInt64());
        // A present value that is not a number gives 0, never the default.
        EXPECT_EQ(c.as32, store.Get("N").AsInt(5));
        EXPECT_EQ(c.as64, store.Get("N").AsInt64(5));
    }
}

// An empty string is a stored value, so neither default applies: the string read gives "" and the
// number read gives 0.
TEST(SettingsStoreTest, EmptyTextIsPresent) {
    SettingsStore store;
    store.GetForWrite("E").SetString("");
    SettingValue value = store.Get("E");
    EXPECT_FALSE(value.IsEmpty());
    EXPECT_TRUE(value.HasValue());
    EXPECT_EQ("", value.AsString());
    EXPECT_EQ("", value.AsString("default"));
    EXPECT_EQ(0, value.AsInt(5));
}

// An absent name gives the caller's default to every reader that takes one; readers without a
// default throw code 106 with the name quoted in the message.
TEST(SettingsStoreTest, AbsentSettingGivesDefaultsOrError106NamingIt) {
    SettingsStore store;
    SettingValue value = store.Get("Server");
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(value.HasValue());
    EXPECT_EQ("dflt", value.AsString("dflt"));
    EXPECT_EQ(7, value.AsInt(7));
    EXPECT_EQ(-9, value.AsInt64(-9));

    // Each iteration makes exactly one read, so reaching FAIL means that read returned instead of
    // throwing.
    for (int i = 0; i < 3; ++i) {
        try {
            if (i == 0) value.AsString();
            if (i == 1) value.AsInt();
            if (i == 2) value.AsInt64();
            FAIL() << "no exception for read " << i;
        } catch (const Exception& e) {
            EXPECT_EQ(106, e.GetCode());
            EXPECT_STREQ("Unspecified setting \"Server\" used.", e.what());
        }
    }
    // Reading created nothing.
    EXPECT_TRUE(store.GetEntries().empty());
}

TEST(SettingsStoreTest, NamesAreCaseSensitive) {
    SettingsStore store;
    store.GetForWrite("user").SetString("a");
    EXPECT_FALSE(store.Get("User").HasValue());
    EXPECT_EQ("a", store.Get("user").AsString());
}

TEST(SettingsStoreTest, SettersCreateAndReplaceWithClassicDecimalText) {
    SettingsStore store;
    store.GetForWrite("A").SetString("one");
    store.GetForWrite("A").SetString("two");
    EXPECT_EQ("two", store.Get("A").AsString());

    store.GetForWrite("I").SetInt(-5);
    EXPECT_EQ("-5", store.Get("I").AsString());
    store.GetForWrite("I").SetInt(1234567);
    EXPECT_EQ("1234567", store.Get("I").AsString());  // no grouping

    // The largest 64-bit value checks that the decimal text round-trips through AsInt64 without
    // loss.
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    store.GetForWrite("L").SetInt64(largest);
    EXPECT_EQ("9223372036854775807", store.Get("L").AsString());
    EXPECT_EQ(largest, store.Get("L").AsInt64());
}

TEST(SettingsStoreTest, EraseClearAndMerge) {
    SettingsStore store;
    // Erasing a missing name and clearing an empty store must both be harmless.
    store.Erase("nothing");
    store.Clear();
    store.GetForWrite("Keep").SetString("k");
    store.GetForWrite("Change").SetString("old");

    // Merge replaces "Change", adds "Added" with empty text and leaves "Keep" alone; GetEntries is
    // a std::map, so the comparison is in name order.
    store.Merge({{"Change", "new"}, {"Added", ""}});
    EXPECT_EQ((std::map<std::string, std::string>{{"Added", ""}, {"Change", "new"}, {"Keep", "k"}}),
              store.GetEntries());

    store.Erase("Keep");
    EXPECT_FALSE(store.Get("Keep").HasValue());
    store.Clear();
    EXPECT_TRUE(store.GetEntries().empty());
}

TEST(SettingsStoreTest, CopiesAreIndependentAndSelfAssignmentKeepsTheStore) {
    SettingsStore original;
    original.GetForWrite("A").SetString("1");

    SettingsStore copy(original);
    // The copy is changed after copying, and the original must still hold "1".
    copy.GetForWrite("A").SetString("2");
    EXPECT_EQ("1", original.Get("A").AsString());

    SettingsStore assigned;
    assigned.GetForWrite("Old").SetString("x");
    // Assignment replaces every entry, so "Old" must be gone afterwards.
    assigned = original;
    EXPECT_EQ((std::map<std::string, std::string>{{"A", "1"}}), assigned.GetEntries());

    SettingsStore& alias = assigned;
    assigned = alias;  // must neither dead-lock nor lose entries
    EXPECT_EQ("1", assigned.Get("A").AsString());
}

// Each thread assigns one store from the other, so every assignment involves both stores, in
// opposite directions at once; the test finishes only if the assignments do not wait on each other
// forever.
TEST(SettingsStoreTest, CrossAssignmentOnTwoThreadsDoesNotDeadlock) {
    SettingsStore a;
    SettingsStore b;
    a.GetForWrite("K").SetString("a");
    b.GetForWrite("K").SetString("b");
    std::thread one([&] {
        for (int i = 0; i < 2000; ++i) a = b;
    });
    std::thread two([&] {
        for (int i = 0; i < 2000; ++i) b = a;
    });
    one.join();
    two.join();
    // Whichever assignment ran last copied one store's value into the other, so both end equal.
    EXPECT_EQ(a.Get("K").AsString(), b.Get("K").AsString());
}

}  // namespace
