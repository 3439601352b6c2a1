/*
 * Tests a SettingsGroup obtained from client->GetSettings. With loading on, the group sends one
 * EnumerateSettings call with the category as its path and keeps the pairs by key, where the later
 * of two equal keys wins. Save sends every loaded and set pair in byte order of the keys, and a
 * failed save keeps the values. Enumerate returns a key iterator that the caller owns, and it
 * keeps the keys present when it was made. SavedPairs and KeysOf read back what was saved and what
 * an iterator yields.
 */
#include "OpenBackupApi/model/SettingsGroup.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

using modeltest::PairsReply;

// Takes ownership of the iterator and collects keys until Next returns false, then checks that it
// stays false.
std::vector<std::string> KeysOf(IteratorInterface<const char>* keys) {
    std::unique_ptr<IteratorInterface<const char>> owner(keys);
    std::vector<std::string> texts;
    while (owner->Next()) texts.push_back(owner->Current());
    EXPECT_FALSE(owner->Next());
    return texts;
}

class SettingsGroupTest : public modeltest::ServiceFixture {
protected:
    // Returns the pairs of the index-th SaveSettings request; when there are fewer requests it
    // records a test failure and returns nothing. It also checks that each pair set its key and
    // its value explicitly, so an empty value must still have been sent.
    std::vector<std::pair<std::string, std::string>> SavedPairs(std::size_t index = 0) {
        const auto requests = RequestsOf<BackupMessages::SaveSettingsRequest>("SaveSettings");
        std::vector<std::pair<std::string, std::string>> pairs;
        if (index >= requests.size()) {
            ADD_FAILURE() << "no SaveSettings call " << index;
            return pairs;
        }
        for (const BackupData::KeyValuePair& pair : requests[index].pairs()) {
            EXPECT_TRUE(pair.has_key() && pair.has_value());
            pairs.emplace_back(pair.key(), pair.value());
        }
        return pairs;
    }
};

TEST_F(SettingsGroupTest, LoadsTheCategoryAndKeepsTheLaterOfTwoPairs) {
    // "b" appears twice and the later "2" must win; "empty" has an empty value.
    Service().Reply("EnumerateSettings", PairsReply({{"b", "1"}, {"Version", "12.1"}, {"b", "2"}, {"empty", ""}}));
    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", true));
    // The category is sent as the request's path.
    EXPECT_EQ("All", OnlyRequestOf<BackupMessages::EnumerateSettingsRequest>("EnumerateSettings").path());
    EXPECT_STREQ("All", group->GetCategory());
    EXPECT_STREQ("2", group->GetValue("b"));
    EXPECT_STREQ("12.1", group->GetValue("Version"));
    // Absent is null, present and empty is an empty text; case matters.
    EXPECT_STREQ("", group->GetValue("empty"));
    // Lookup is case-sensitive: "Version" is present, "version" is not.
    EXPECT_EQ(nullptr, group->GetValue("version"));
    EXPECT_EQ(nullptr, group->GetValue("missing"));
}

TEST_F(SettingsGroupTest, WithoutLoadNothingIsCalledAndSaveSendsOnlyWhatWasSet) {
    // With loading off, no call is made until Save.
    std::unique_ptr<SettingsGroup> group(client->GetSettings("Local", false));
    EXPECT_TRUE(Service().Calls().empty());
    EXPECT_EQ(nullptr, group->GetValue("a"));
    group->SetValue("a", "1");
    // "A" and "a" are separate keys.
    group->SetValue("A", "");
    group->Save();
    // Byte order of the keys: upper case before lower case.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"A", ""}, {"a", "1"}}), SavedPairs());
    // Saving does not clear the group's values.
    EXPECT_STREQ("1", group->GetValue("a"));
}

TEST_F(SettingsGroupTest, SaveSendsLoadedAndChangedValuesInKeyOrder) {
    // The pairs arrive out of order; the saved order puts "Alpha" first because 'A' (0x41) sorts
    // before the lower-case letters.
    Service().Reply("EnumerateSettings", PairsReply({{"zeta", "z"}, {"Alpha", "a"}, {"mid", "m"}}));
    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", true));
    group->SetValue("mid", "changed");
    group->SetValue("beta", "new");
    group->Save();
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"Alpha", "a"}, {"beta", "new"}, {"mid", "changed"}, {"zeta", "z"}}),
              SavedPairs());
}

TEST_F(SettingsGroupTest, EmptyGroupStillSaves) {
    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", false));
    // An empty group still sends exactly one SaveSettings call, with no pairs.
    group->Save();
    EXPECT_TRUE(SavedPairs().empty());
    EXPECT_EQ(std::vector<std::string>{"SaveSettings"}, Service().Methods());
}

TEST_F(SettingsGroupTest, FailedLoadMakesNoGroupAndFailedSaveKeepsTheValues) {
    Service().Fail("EnumerateSettings", 204);
    // A failed load throws out of GetSettings, so no group is returned and the delete never runs.
    testsupport::ExpectThrows<BackupClientException>([&] { delete client->GetSettings("All", true); }, 204);

    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", false));
    group->SetValue("k", "v");
    Service().Fail("SaveSettings", 601);
    // A failed save must not lose the values set before it.
    testsupport::ExpectThrows<BackupClientException>([&] { group->Save(); }, 601);
    EXPECT_STREQ("v", group->GetValue("k"));
}

TEST_F(SettingsGroupTest, KeyIteratorIsASnapshot) {
    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", false));
    // An empty group gives an iterator that yields nothing.
    EXPECT_TRUE(KeysOf(group->Enumerate()).empty());

    group->SetValue("b", "1");
    group->SetValue("a", "2");
    // This iterator is made while only "a" and "b" are set, so the later "c" must not appear in
    // it.
    std::unique_ptr<IteratorInterface<const char>> before(group->Enumerate());
    group->SetValue("c", "3");
    // Keys come out sorted, whatever order they were set in.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), KeysOf(group->Enumerate()));
    // The earlier iterator keeps its keys and may outlive the group.
    group.reset();
    // Before the first Next, Current is null.
    EXPECT_EQ(nullptr, before->Current());
    // release hands ownership to KeysOf, which deletes the iterator.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), KeysOf(before.release()));
}

TEST_F(SettingsGroupTest, NullTextsAreRefused) {
    // The message names the method and the argument exactly.
    testsupport::ExpectInvalidArgument([&] { delete client->GetSettings(nullptr, true); },
                                       "BackupApi::BackupClient::GetSettings: argument 'category' must not be null.");
    std::unique_ptr<SettingsGroup> group(client->GetSettings("All", false));
    testsupport::ExpectInvalidArgument([&] { group->SetValue(nullptr, "v"); });
    testsupport::ExpectInvalidArgument([&] { group->SetValue("k", nullptr); });
    testsupport::ExpectInvalidArgument([&] { group->GetValue(nullptr); });
    EXPECT_TRUE(KeysOf(group->Enumerate()).empty());
    // Neither the refused calls nor Enumerate send anything to the service.
    EXPECT_TRUE(Service().Calls().empty());
}

}  // namespace
}  // namespace BackupApi
