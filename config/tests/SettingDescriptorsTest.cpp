/*
 * Checks the settings vocabulary against the independent copy in SettingTables.h: the key list,
 * the descriptor table with its categories, groups and masks, and the config.ini places. Each test
 * reads the code's tables through SettingKeys::All, SettingDescriptors and ConfigFilePlaces and
 * compares them row by row with the expected vectors. It then exercises the lookups and the
 * enumerators built on those tables. Enumerators are drained through Names, which also requires
 * that an exhausted enumerator stays exhausted.
 */
#include "config/SettingDescriptors.h"
#include "config/SettingKeys.h"

#include "foundation/Exception.h"

#include "config/tests/SettingTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Collects descriptor names in the order Next yields them. One SettingDescriptor is reused as the
// output slot, and only its name is read after each successful call. An empty category gives an
// empty vector.
std::vector<std::string> Names(const std::shared_ptr<SettingDescriptorEnumerator>& enumerator) {
    std::vector<std::string> names;
    SettingDescriptor descriptor;
    while (enumerator->Next(descriptor)) names.push_back(descriptor.name);
    // Exhausted for good.
    EXPECT_FALSE(enumerator->Next(descriptor));
    return names;
}

// The key list must equal the expected one element by element, so order counts as much as
// spelling. ASSERT stops the test before the spot checks if the lists differ.
TEST(SettingKeysTest, EveryKeyTextEqualsItsNameInDeclarationOrder) {
    const std::vector<std::string>& keys = SettingKeys::All();
    ASSERT_EQ(settingtables::ExpectedKeys(), keys);
    EXPECT_EQ(std::string("VirtualDrive"), SettingKeys::VirtualDrive);
    EXPECT_EQ(std::string("Server"), SettingKeys::Server);
    // The set drops duplicates, so this fails if any key text appears twice.
    EXPECT_EQ(52u, std::set<std::string>(keys.begin(), keys.end()).size());
}

TEST(SettingDescriptorsTest, TableHoldsTheRowsWithTheirSpelling) {
    const std::vector<SettingDescriptor>& table = SettingDescriptors();
    const std::vector<settingtables::Descriptor>& expected = settingtables::ExpectedDescriptors();
    // Guards the expected copy itself: a row lost or added there would otherwise pass whenever the
    // code's table had the same slip.
    ASSERT_EQ(84u, expected.size());
    ASSERT_EQ(expected.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Names the row in any failure message, so a mismatch points at a setting rather than an
        // index.
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, table[i].name);
        EXPECT_EQ(expected[i].category, table[i].category);
        EXPECT_EQ(expected[i].type, table[i].type);
        EXPECT_EQ(expected[i].group, table[i].group);
        EXPECT_EQ(expected[i].mask, table[i].mask);
    }
    std::set<std::string> names;
    for (const SettingDescriptor& row : table) names.insert(row.name);
    // The streamed text shows only when the count is off, for example 83 distinct names in 84
    // rows.
    EXPECT_EQ(84u, names.size()) << "a name occurs twice";

    // Categories stand together, in their order, and each enumerates its own
    // rows in table order.
    const std::vector<std::string> order = {"Authentication", "Connection", "Caching",
                                            "Reporting",      "Local",      "UnattendedInstallation",
                                            "Versioning",     "VirtualDrive", "Sims"};
    // Records a category only when it differs from the previous row's. A category split into two
    // runs would therefore appear twice and fail the comparison with order.
    std::vector<std::string> seen;
    for (const SettingDescriptor& row : table) {
        if (seen.empty() || seen.back() != row.category) seen.push_back(row.category);
    }
    EXPECT_EQ(order, seen);
    // For each category the enumerator must yield exactly that category's rows in table order. The
    // expectation is derived from the expected copy, not from the table under test.
    for (const std::string& category : order) {
        std::vector<std::string> rows;
        for (const settingtables::Descriptor& row : expected) {
            if (row.category == category) rows.push_back(row.name);
        }
        EXPECT_EQ(rows, Names(EnumerateSettingDescriptors(category))) << category;
    }
    std::vector<std::string> all;
    for (const settingtables::Descriptor& row : expected) all.push_back(row.name);
    // The literal All enumerates every row across all categories, in table order.
    EXPECT_EQ(all, Names(EnumerateSettingDescriptors("All")));

    // The rows whose group or mask is not the usual one.
    std::vector<std::string> mask5, mask1, group4;
    // Besides collecting the exceptions, every row is held to the three masks and the three groups
    // seen in the table. A new value fails with the row's name.
    for (const SettingDescriptor& row : table) {
        if (row.mask == 5) mask5.push_back(row.name);
        if (row.mask == 1) mask1.push_back(row.name);
        if (row.group == 4) group4.push_back(row.name);
        EXPECT_TRUE(row.mask == 7 || row.mask == 5 || row.mask == 1) << row.name;
        EXPECT_TRUE(row.group == 1 || row.group == 2 || row.group == 4) << row.name;
    }
    EXPECT_EQ((std::vector<std::string>{"User", "Password", "EncryptionKey", "EncryptionKeyHash",
                                        "EncryptionMethod", "AlternativeEncryptionKey"}),
              mask5);
    EXPECT_EQ((std::vector<std::string>{"Protocol", "IsInReserveMode", "ReserveModeMessage",
                                        "UnattendedInstallationMode"}),
              mask1);
    // Only these three rows carry group 4, and every other row is group 1 or 2. The enumeration
    // test's count relies on this.
    EXPECT_EQ((std::vector<std::string>{"IsInReserveMode", "ReserveModeMessage", "Version"}), group4);
}

// All 28 places must match in order, including the one in the VirtualDrive section.
TEST(SettingDescriptorsTest, PlacesAreTheTableRows) {
    const std::vector<ConfigFilePlace>& places = ConfigFilePlaces();
    const std::vector<settingtables::Place>& expected = settingtables::ExpectedPlaces();
    ASSERT_EQ(28u, expected.size());
    ASSERT_EQ(expected.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(expected[i].setting);
        EXPECT_EQ(expected[i].setting, places[i].setting);
        EXPECT_EQ(expected[i].section, places[i].section);
        EXPECT_EQ(expected[i].key, places[i].key);
    }
}

TEST(SettingDescriptorsTest, LookUps) {
    // Seeded with sentinel values, so the next check can see that a failed lookup leaves the
    // output unchanged.
    ConfigFilePlace place{"untouched", "s", "k"};
    // The lookup is case-sensitive: the place for User is not found through user.
    EXPECT_FALSE(FindConfigFilePlace("user", place));
    EXPECT_EQ("untouched", place.setting);
    EXPECT_FALSE(FindConfigFilePlace("PasswordPolicy", place));  // group 1 but no place

    // ASSERT rather than EXPECT, because the following checks read the filled-in place.
    ASSERT_TRUE(FindConfigFilePlace("ShowLatestAvailableFiles", place));
    EXPECT_EQ("VirtualDrive", place.section);
    ASSERT_TRUE(FindConfigFilePlace("User", place));
    EXPECT_EQ("General", place.section);
    EXPECT_EQ("User", place.key);

    EXPECT_EQ("Versioning", FindSettingDescriptor("Version").category);
    EXPECT_EQ(4, FindSettingDescriptor("Version").group);
    // A place without a descriptor.
    try {
        // SynchronizationThreadCount has a config.ini place but no descriptor, so this call must
        // throw. FAIL catches the case where it returns normally.
        FindSettingDescriptor("SynchronizationThreadCount");
        FAIL();
    } catch (const Exception& e) {
        // Both the code 101 and the exact message text are part of the contract.
        EXPECT_EQ(101, e.GetCode());
        EXPECT_STREQ("Setting \"SynchronizationThreadCount\" descriptor is not available.", e.what());
    }
}

TEST(SettingDescriptorsTest, EnumerationByCategoryAndGroup) {
    EXPECT_EQ(84u, Names(EnumerateSettingDescriptors("All")).size());
    // An empty category behaves like All, while the lower-case all and an unknown name yield
    // nothing. Category matching is therefore exact.
    EXPECT_EQ(84u, Names(EnumerateSettingDescriptors("")).size());
    EXPECT_TRUE(Names(EnumerateSettingDescriptors("all")).empty());
    EXPECT_TRUE(Names(EnumerateSettingDescriptors("Nothing")).empty());

    EXPECT_EQ((std::vector<std::string>{"User", "Password", "PasswordPolicy", "EncryptionKey",
                                        "EncryptionKeyHash", "EncryptionMethod", "GuiPassword",
                                        "AlternativeEncryptionKey"}),
              Names(EnumerateSettingDescriptors("Authentication")));

    std::vector<std::string> group1 = Names(EnumerateGroup1SettingDescriptors());
    ASSERT_FALSE(group1.empty());
    EXPECT_EQ("User", group1.front());
    EXPECT_EQ("ShowLatestAvailableFiles", group1.back());
    // Each name from the group 1 enumerator is looked up again to confirm its group. The first and
    // last names pin the table order.
    for (const std::string& name : group1) EXPECT_EQ(1, FindSettingDescriptor(name).group);

    std::vector<std::string> group2 = Names(EnumerateGroup2SettingDescriptors());
    EXPECT_EQ("EncryptionKeyHash", group2.front());
    EXPECT_EQ("FmsPathToDBA", group2.back());
    // Group 1 and group 2 together must cover every row except the three of group 4. For example,
    // 84 rows minus 3 leaves 81 names for the two lists, so a row dropped or yielded twice shifts
    // the sum.
    EXPECT_EQ(84u, group1.size() + group2.size() + 3);  // three rows of group 4
}

}  // namespace
