// The filter set against the in-process service: filter texts both ways,
// the selections and their items, and who owns what.

#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/FilterSet.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// Builds a selection item message with a type, a path and a plugin name, leaving the priority
// unset.
BackupData::SelectionItem ItemMessage(BackupData::SelectionItem_SelectionType type, const std::string& path,
                                      const std::string& plugin) {
    BackupData::SelectionItem item;
    item.set_type(type);
    item.set_path(path);
    item.set_plugin_name(plugin);
    return item;
}

// A filters object of the caller's own.
class NullFilters : public FiltersInterface {
public:
    // The null available text makes SaveFilters refuse this object below.
    const char* GetAvailableFilters() const override { return nullptr; }
    const char* GetSelectedFilters() const override { return "*.tmp"; }
};

class FilterSetTest : public modeltest::ServiceFixture {
protected:
    // The base fixture is built before this member, so client already exists when GetFilters is
    // called.
    FilterSetTest() : filterSet(client->GetFilters()) {}

    std::unique_ptr<FilterSetInterface> filterSet;
};

TEST_F(FilterSetTest, EveryRequestMakesANewFilterSetThatSendsNothing) {
    std::unique_ptr<FilterSetInterface> second(client->GetFilters());
    EXPECT_NE(filterSet.get(), second.get());
    // Making filter sets alone sends no request.
    EXPECT_TRUE(Service().Calls().empty());
}

TEST_F(FilterSetTest, FilterTextsComeBackExactlyAsSent) {
    BackupMessages::EnumerateFiltersResponse reply;
    // Leading and trailing blanks, a tab and a CR LF, all expected back untrimmed.
    reply.set_selectedfilters(" *.tmp;\t*.bak \r\n");
    reply.set_availablefilters("*.tmp;*.bak;*.log");
    Service().Reply("EnumerateFilters", reply);
    std::unique_ptr<FiltersInterface> filters(filterSet->EnumerateFilters());
    EXPECT_STREQ(" *.tmp;\t*.bak \r\n", filters->GetSelectedFilters());
    EXPECT_STREQ("*.tmp;*.bak;*.log", filters->GetAvailableFilters());

    // With the available text cleared from the reply, it reads back as an empty string.
    reply.clear_availablefilters();
    Service().Reply("EnumerateFilters", reply);
    std::unique_ptr<FiltersInterface> withoutAvailable(filterSet->EnumerateFilters());
    EXPECT_STREQ("", withoutAvailable->GetAvailableFilters());
    // Each call makes a new object; the first is untouched.
    EXPECT_STREQ("*.tmp;*.bak;*.log", filters->GetAvailableFilters());
}

TEST_F(FilterSetTest, SaveFiltersSendsBothTextsTheEmptyOneToo) {
    // The first argument is the available text and the second the selected one, as the request
    // shows.
    const Filters filters("", "*.iso");
    filterSet->SaveFilters(filters);
    const auto request = OnlyRequestOf<BackupMessages::SaveFiltersRequest>("SaveFilters");
    EXPECT_EQ("*.iso", request.selectedfilters());
    // The empty available text is still sent, as a present field.
    EXPECT_TRUE(request.has_availablefilters());
    EXPECT_EQ("", request.availablefilters());
    EXPECT_STREQ("*.iso", filters.GetSelectedFilters());

    // A null available text is rejected as an invalid argument, whether it comes from a caller's
    // object or from Filters' own constructor. Neither reaches the service, as the single call
    // counted next shows.
    testsupport::ExpectInvalidArgument([&] { filterSet->SaveFilters(NullFilters()); });
    testsupport::ExpectInvalidArgument([] { Filters(nullptr, "x"); });
    EXPECT_EQ(1u, Service().Calls().size());
}

TEST_F(FilterSetTest, NoSelectionsGiveAnEmptyListAndAnEmptyIterator) {
    Service().Reply("EnumerateSelections", BackupMessages::EnumerateSelectionsResponse());
    std::unique_ptr<SelectionsInterface> selections(filterSet->EnumerateSelections());
    EXPECT_TRUE(selections->GetSelections().empty());
    std::unique_ptr<Iterator<SelectionItemInterface>> items(selections->GetSelectionItems());
    EXPECT_FALSE(items->Next());
}

TEST_F(FilterSetTest, SelectionsAndItemsComeInReplyOrderAndStayWithTheSelections) {
    BackupMessages::EnumerateSelectionsResponse reply;
    reply.add_selections("C:\\Data");
    reply.add_selections("D:\\");
    *reply.add_selection_item() = ItemMessage(BackupData::SelectionItem::Inclusive, "C:\\Data", "FsBackupPlugin");
    *reply.add_selection_item() = ItemMessage(BackupData::SelectionItem::Exclusive, "C:\\Data\\tmp", "FsBackupPlugin");
    reply.mutable_selection_item(1)->set_priority(BackupData::SelectionItem::HighPriority);
    Service().Reply("EnumerateSelections", reply);
    std::unique_ptr<SelectionsInterface> selections(filterSet->EnumerateSelections());

    // GetSelections returns a copy: clearing it leaves both selections held by the object.
    std::vector<std::string> copy = selections->GetSelections();
    EXPECT_EQ((std::vector<std::string>{"C:\\Data", "D:\\"}), copy);
    copy.clear();
    EXPECT_EQ(2u, selections->GetSelections().size());

    // Two iterators over the same selections, walked independently, each starting at the first
    // item.
    std::unique_ptr<Iterator<SelectionItemInterface>> first(selections->GetSelectionItems());
    std::unique_ptr<Iterator<SelectionItemInterface>> second(selections->GetSelectionItems());
    ASSERT_TRUE(first->Next());
    ASSERT_TRUE(second->Next());
    EXPECT_EQ(first->Current(), second->Current());  // the same items, not copies
    SelectionItemInterface* item = first->Current();
    // Inclusive reads as 1, and an unset priority as 0.
    EXPECT_EQ(1, item->GetType());
    EXPECT_EQ("C:\\Data", item->GetPath());
    EXPECT_EQ(0, item->GetPriority());
    EXPECT_EQ("FsBackupPlugin", item->GetPluginName());
    ASSERT_TRUE(first->Next());
    // Exclusive reads as 2, and HighPriority as 7.
    EXPECT_EQ(2, first->Current()->GetType());
    EXPECT_EQ(7, first->Current()->GetPriority());
    EXPECT_FALSE(first->Next());
    // The iterators own nothing: deleting one leaves the items to the
    // selections (and to the other iterator), which delete them once.
    first.reset();
    ASSERT_TRUE(second->Next());
    EXPECT_EQ("C:\\Data\\tmp", second->Current()->GetPath());
    second.reset();
    selections.reset();
}

TEST_F(FilterSetTest, UnknownEnumerationNumbersInAReply) {
    // A priority the schema does not know reads as absent: UndefinedPriority.
    BackupMessages::EnumerateSelectionsResponse reply;
    *reply.add_selection_item() = ItemMessage(BackupData::SelectionItem::Inclusive, "C:\\", "FsBackupPlugin");
    reply.mutable_selection_item(0)->mutable_unknown_fields()->AddVarint(3, 9);
    Service().Reply("EnumerateSelections", reply);
    std::unique_ptr<SelectionsInterface> selections(filterSet->EnumerateSelections());
    std::unique_ptr<Iterator<SelectionItemInterface>> items(selections->GetSelectionItems());
    ASSERT_TRUE(items->Next());
    EXPECT_EQ(0, items->Current()->GetPriority());

    // A type it does not know leaves a required field unset: a protocol
    // failure.
    BackupData::SelectionItem* unknownType = reply.add_selection_item();
    unknownType->set_path("D:\\");
    unknownType->set_plugin_name("FsBackupPlugin");
    unknownType->mutable_unknown_fields()->AddVarint(1, 3);
    Service().Reply("EnumerateSelections", reply);
    // The whole reply is rejected with code 102. Deleting the result only keeps the lambda from
    // leaking should an object come back.
    testsupport::ExpectThrows<BackupClientException>([&] { delete filterSet->EnumerateSelections(); }, 102);
}

TEST_F(FilterSetTest, ServiceErrorsPassUnchanged) {
    // Each failure is scripted for one method. Its code reaches the caller's BackupClientException
    // unchanged, whether the call returns nothing or an object.
    Service().Fail("SaveFilters", 601);
    testsupport::ExpectThrows<BackupClientException>([&] { filterSet->SaveFilters(Filters("a", "b")); }, 601);
    Service().Fail("EnumerateFilters", 204);
    testsupport::ExpectThrows<BackupClientException>([&] { delete filterSet->EnumerateFilters(); }, 204);
}

}  // namespace
}  // namespace BackupApi
