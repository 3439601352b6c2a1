/*
 * Tests the conversion between PluginSet, a bitset indexed by plug-in id, and text made of plug-in
 * names each followed by a tab, along with the SplitText helper. PluginSetText writes names in
 * ascending id order. PluginSetFromText matches names without regard to case and maps any unknown
 * name to id 0. Ids that share a name, or that have no name of their own, collapse when the text
 * is read back.
 */
#include "OpenBackupApi/model/PluginSet.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace BackupApi {
namespace {

// Sets one bit per listed id, so SetOf({1, 15}) has bits 1 and 15 set.
PluginSet SetOf(std::initializer_list<int> ids) {
    PluginSet set;
    for (int id : ids) set.set(static_cast<std::size_t>(id));
    return set;
}

TEST(PluginSetText, WritesEveryNameFollowedByATab) {
    EXPECT_EQ("", PluginSetText(PluginSet()));
    EXPECT_EQ("FsBackupPlugin\t", PluginSetText(SetOf({1})));
    // Output follows ascending id order (1, 3, 15), whatever the order of the list.
    EXPECT_EQ("FsBackupPlugin\tMsSqlBackupPlugin\tMySqlBackupPlugin\t", PluginSetText(SetOf({15, 3, 1})));
    // Ids sharing a name write it once each; ids without a plug-in of their
    // own write the undefined name.
    EXPECT_EQ("SystemStateBackupPlugin\tSystemStateBackupPlugin\t", PluginSetText(SetOf({2, 7})));
    EXPECT_EQ("UndefinedBackupPlugin\tUndefinedBackupPlugin\t", PluginSetText(SetOf({0, 9})));
}

// One parsing case: a label for the test name, the input text, and the expected set.
struct FromTextCase {
    const char* name;
    const char* text;
    PluginSet set;
};

// Cases are named in test lists rather than shown as bytes.
void PrintTo(const FromTextCase& c, std::ostream* out) { *out << c.name; }

class PluginSetFromTextTest : public ::testing::TestWithParam<FromTextCase> {};

TEST_P(PluginSetFromTextTest, ReadsTheNamedPlugins) {
    EXPECT_EQ(GetParam().set, PluginSetFromText(GetParam().text));
}

// The system state plug-in is id 7 here: the system counts as Vista or later.
const FromTextCase kFromText[] = {
    {"Empty", "", PluginSet()},
    {"OnlyTabs", "\t\t\t", PluginSet()},
    {"OneName", "FsBackupPlugin\t", SetOf({1})},
    {"NoTrailingTab", "FsBackupPlugin", SetOf({1})},
    {"LowerCase", "fsbackupplugin", SetOf({1})},
    {"UpperCase", "FSBACKUPPLUGIN\t", SetOf({1})},
    {"UnknownName", "NoSuchPlugin\t", SetOf({0})},
    {"NameWithBlank", "FsBackupPlugin \t", SetOf({0})},
    {"EmptyPiecesSkipped", "\tFsBackupPlugin\t\tMySqlBackupPlugin\t", SetOf({1, 15})},
    {"SystemState", "SystemStateBackupPlugin\t", SetOf({7})},
};

// Each generated test is named after its case's label.
INSTANTIATE_TEST_SUITE_P(Texts, PluginSetFromTextTest, ::testing::ValuesIn(kFromText),
                         [](const ::testing::TestParamInfo<FromTextCase>& info) { return info.param.name; });

TEST(PluginSetText, RoundTripFoldsSharedAndUndefinedIds) {
    // Ids 2 and 7 both write the system state name, which reads back only as 7. Id 9 writes the
    // undefined name, which reads back as 0.
    EXPECT_EQ(SetOf({7}), PluginSetFromText(PluginSetText(SetOf({2, 7}))));
    EXPECT_EQ(SetOf({0}), PluginSetFromText(PluginSetText(SetOf({9}))));
    // Every id whose name belongs to it alone survives the round trip; this list leaves out 0, 2
    // and 9.
    const PluginSet everyOwnName = SetOf({1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15});
    EXPECT_EQ(everyOwnName, PluginSetFromText(PluginSetText(everyOwnName)));
}

struct SplitCase {
    const char* name;
    const char* text;
    bool keepEmpty;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

// SplitText appends after whatever the vector already holds and returns the number of pieces it
// added, so "before" must stay at the front.
TEST_P(SplitTextTest, AppendsThePiecesAndCountsThem) {
    const SplitCase& c = GetParam();
    std::vector<std::string> pieces{"before"};
    EXPECT_EQ(static_cast<int>(c.pieces.size()), SplitText(c.text, pieces, '\t', c.keepEmpty));
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(expected, pieces);
}

// With keepEmpty, empty text yields one empty piece and a trailing tab yields an empty last piece.
// Without it, both yield nothing.
const SplitCase kSplit[] = {
    {"KeepEmpty", "a\t\tb\t", true, {"a", "", "b", ""}},
    {"DropEmpty", "a\t\tb\t", false, {"a", "b"}},
    {"EmptyTextKept", "", true, {""}},
    {"EmptyTextDropped", "", false, {}},
    {"NoSeparator", "abc", false, {"abc"}},
    {"LeadingSeparatorKept", "\tx", true, {"", "x"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, SplitTextTest, ::testing::ValuesIn(kSplit),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace BackupApi
