/*
 * Specifies NodePath, a path with both a text and a list of components, by checking parsing,
 * ordering, ancestry, appending, sub-paths, iteration and copying against literal expectations.
 * Parsing turns either separator into a backslash and records the root as a first component, "\"
 * for a rooted path and "" for a relative one. Compare, the operators and the ancestor tests all
 * work on components, not on the text. A default-constructed path is null: most operations on it
 * throw code 102 and log the message at error level, while comparing two null paths, copying and
 * assigning are allowed.
 */
#include "OpenBackupApi/model/NodePath.h"

#include "foundation/InternalLogicConsistencyException.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/RecordingLogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::ExpectInvalidArgument;
using Components = std::vector<std::string>;

// The exact text expected both in the exception and in the single error log line for any use of a
// null path.
const char kUninitialised[] = "Unable to use uninitialized NodePath object";

// Collects components through the public count and index getters, so the expected lists also
// exercise GetComponent at every valid index.
Components ComponentsOf(const NodePath& path) {
    Components components;
    for (std::uint64_t i = 0; i < path.GetComponentCount(); ++i) components.push_back(path.GetComponent(i));
    return components;
}

struct ParseCase {
    const char* name;
    std::string input;
    std::string text;
    Components components;
};

TEST(NodePathTest, ParsesEitherSeparatorIntoBackslashes) {
    // From these cases: separators inside the path collapse and trailing ones drop, but a leading
    // run stays in the text while still giving one "\" component, as "\\srv\share" shows; a drive
    // letter is an ordinary name under the empty root, and non-ASCII bytes pass through untouched.
    const ParseCase cases[] = {
        {"empty", "", "", {""}},
        {"backslash root", R"(\)", R"(\)", {R"(\)"}},
        {"slash root", "/", R"(\)", {R"(\)"}},
        {"one name", "abc", "abc", {"", "abc"}},
        {"relative backslashes", R"(a\b)", R"(a\b)", {"", "a", "b"}},
        {"relative slashes", "a/b", R"(a\b)", {"", "a", "b"}},
        {"rooted backslashes", R"(\a\b)", R"(\a\b)", {R"(\)", "a", "b"}},
        {"rooted slashes", "/a/b", R"(\a\b)", {R"(\)", "a", "b"}},
        {"mixed separators", R"(/a\b/c)", R"(\a\b\c)", {R"(\)", "a", "b", "c"}},
        {"trailing separator after root name", R"(\a\)", R"(\a)", {R"(\)", "a"}},
        {"trailing slash", "/a/b/", R"(\a\b)", {R"(\)", "a", "b"}},
        {"trailing separator after relative name", R"(a\)", "a", {"", "a"}},
        {"several trailing separators", "a///", "a", {"", "a"}},
        {"repeated backslashes", R"(\a\\b)", R"(\a\b)", {R"(\)", "a", "b"}},
        {"repeated slashes", R"(\a//b)", R"(\a\b)", {R"(\)", "a", "b"}},
        {"repeated in a relative path", "a//b", R"(a\b)", {"", "a", "b"}},
        {"UNC-style", R"(\\srv\share)", R"(\\srv\share)", {R"(\)", "srv", "share"}},
        {"UNC-style with slashes", "//srv/share/", R"(\\srv\share)", {R"(\)", "srv", "share"}},
        {"two leading separators", R"(\\)", R"(\\)", {R"(\)"}},
        {"three leading separators", R"(\\\a)", R"(\\\a)", {R"(\)", "a"}},
        {"drive letter", R"(D:\Data)", R"(D:\Data)", {"", "D:", "Data"}},
        {"drive letter with slashes", "D:/Data/", R"(D:\Data)", {"", "D:", "Data"}},
        {"blanks and bytes kept", "/My Files/\xC3\xA9t\xC3\xA9", "\\My Files\\\xC3\xA9t\xC3\xA9",
         {R"(\)", "My Files", "\xC3\xA9t\xC3\xA9"}},
    };
    for (const ParseCase& c : cases) {
        const NodePath path(c.input);
        EXPECT_FALSE(path.IsNull()) << c.name;
        EXPECT_EQ(c.text, path.GetText()) << c.name;
        EXPECT_EQ(c.components, ComponentsOf(path)) << c.name;
        EXPECT_EQ(c.components.back(), path.GetLastComponent()) << c.name;
    }
}

struct CompareCase {
    const char* name;
    NodePath left;
    NodePath right;
    int sign;
};

// Compare only promises a sign, so results are reduced to -1, 0 or 1 before checking.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

TEST(NodePathTest, OrdersComponentByComponent) {
    // Components compare one by one as unsigned bytes, case-sensitively, so 0xC3 sorts above 'z'
    // (0x7A); the root text is ignored, so "\\a" equals "\a"; the empty root sorts before "\", and
    // a lone component "abc" sorts after parsed "abc", whose first component is empty.
    const CompareCase cases[] = {
        {"same components, other separators", NodePath(R"(\a\b)"), NodePath("/a/b/"), 0},
        {"same components, other root text", NodePath(R"(\\a)"), NodePath(R"(\a)"), 0},
        {"case matters", NodePath(R"(\A)"), NodePath(R"(\a)"), -1},
        {"case matters in a longer name", NodePath(R"(\Data)"), NodePath(R"(\data)"), -1},
        {"fewer components first", NodePath(R"(\a)"), NodePath(R"(\a\b)"), -1},
        {"first differing component decides", NodePath(R"(\a\b)"), NodePath(R"(\b)"), -1},
        {"a component that begins another first", NodePath(R"(\ab)"), NodePath(R"(\abc)"), -1},
        {"relative before rooted", NodePath("a"), NodePath(R"(\a)"), -1},
        {"bytes are unsigned", NodePath("\\\xC3\xA9"), NodePath(R"(\z)"), 1},
        {"single component against parsed", NodePath::FromSingleComponent("abc"), NodePath("abc"), 1},
        {"two uninitialised", NodePath(), NodePath(), 0},
    };
    // Each case is checked in both directions and through every operator, so Compare must be
    // antisymmetric and ==, != and < must agree with it.
    for (const CompareCase& c : cases) {
        EXPECT_EQ(c.sign, Sign(c.left.Compare(c.right))) << c.name;
        EXPECT_EQ(-c.sign, Sign(c.right.Compare(c.left))) << c.name;
        EXPECT_EQ(c.sign == 0, c.left == c.right) << c.name;
        EXPECT_EQ(c.sign != 0, c.left != c.right) << c.name;
        EXPECT_EQ(c.sign < 0, c.left < c.right) << c.name;
        EXPECT_EQ(c.sign > 0, c.right < c.left) << c.name;
    }
}

struct AncestorCase {
    const char* name;
    NodePath ancestor;
    NodePath other;
    bool isAncestor;
    bool isAncestorOrSelf;
};

TEST(NodePathTest, AncestorIsAProperBeginning) {
    // An ancestor is a proper prefix of whole components: "\a" is not an ancestor of "\ab", and
    // equal paths count only for the or-self form.
    const AncestorCase cases[] = {
        {"parent", NodePath(R"(\a)"), NodePath(R"(\a\b)"), true, true},
        {"grandparent over other separators", NodePath("/a"), NodePath(R"(\a\b\c\)"), true, true},
        {"root", NodePath(R"(\)"), NodePath(R"(\a)"), true, true},
        {"empty root", NodePath(""), NodePath("a"), true, true},
        {"itself", NodePath(R"(\a)"), NodePath(R"(\a)"), false, true},
        {"a name that begins another", NodePath(R"(\a)"), NodePath(R"(\ab)"), false, false},
        {"child", NodePath(R"(\a\b)"), NodePath(R"(\a)"), false, false},
        {"other root", NodePath("a"), NodePath(R"(\a\b)"), false, false},
        {"case matters", NodePath(R"(\A)"), NodePath(R"(\a\b)"), false, false},
    };
    for (const AncestorCase& c : cases) {
        EXPECT_EQ(c.isAncestor, c.ancestor.IsAncestorOf(c.other)) << c.name;
        EXPECT_EQ(c.isAncestorOrSelf, c.ancestor.IsAncestorOrSelfOf(c.other)) << c.name;
    }
}

struct AppendCase {
    const char* name;
    NodePath start;
    std::string component;
    std::string text;
    Components components;
};

TEST(NodePathTest, AppendAddsOneVerbatimComponent) {
    // Parsing rules do not apply to the appended name: separators in it stay and an empty name
    // leaves a trailing backslash; appending to "\" yields text "\\a", and to the empty root just
    // "a" with no separator.
    const AppendCase cases[] = {
        {"to the root", NodePath(R"(\)"), "a", R"(\\a)", {R"(\)", "a"}},
        {"to the empty path", NodePath(""), "a", "a", {"", "a"}},
        {"to a rooted path", NodePath(R"(\a)"), "x", R"(\a\x)", {R"(\)", "a", "x"}},
        {"to a relative path", NodePath("a/b"), "c", R"(a\b\c)", {"", "a", "b", "c"}},
        {"separators kept in the name", NodePath(R"(\a)"), "x/y", R"(\a\x/y)", {R"(\)", "a", "x/y"}},
        {"an empty name", NodePath(R"(\a)"), "", R"(\a\)", {R"(\)", "a", ""}},
        {"to a single component", NodePath::FromSingleComponent("abc"), "d", R"(abc\d)", {"abc", "d"}},
        {"to a single component with a leading slash", NodePath::FromSingleComponent("/x"), "y", "/xy",
         {"/x", "y"}},
    };
    for (const AppendCase& c : cases) {
        const NodePath before(c.start);
        // WithComponent returns a new path and must leave its source unchanged.
        const NodePath built = c.start.WithComponent(c.component);
        EXPECT_EQ(c.text, built.GetText()) << c.name;
        EXPECT_EQ(c.components, ComponentsOf(built)) << c.name;
        EXPECT_EQ(before.GetText(), c.start.GetText()) << c.name << ": WithComponent changed its path";

        NodePath changed(c.start);
        // Append changes the path in place and returns a reference to that same path.
        NodePath& result = changed.Append(c.component);
        EXPECT_EQ(&changed, &result) << c.name;
        EXPECT_EQ(c.text, changed.GetText()) << c.name;
        EXPECT_EQ(c.components, ComponentsOf(changed)) << c.name;
        EXPECT_EQ(before.GetText(), c.start.GetText()) << c.name << ": Append on a copy changed the original";
    }
    // Appending to the root gives what parsing the same text gives.
    EXPECT_EQ(NodePath(R"(\\a)"), NodePath(R"(\)").WithComponent("a"));
}

TEST(NodePathTest, SingleComponentIsNeitherParsedNorNormalised) {
    // FromSingleComponent takes the whole text as one component, separators and all, with no root
    // component in front.
    const NodePath single = NodePath::FromSingleComponent(R"(a/b\c)");
    EXPECT_EQ(R"(a/b\c)", single.GetText());
    EXPECT_EQ(Components{R"(a/b\c)"}, ComponentsOf(single));
    EXPECT_EQ(Components{""}, ComponentsOf(NodePath::FromSingleComponent("")));
    // Parsed "abc" has two components, "" and "abc", so the two paths differ.
    EXPECT_NE(NodePath::FromSingleComponent("abc"), NodePath("abc"));
}

TEST(NodePathTest, SubPathAddressesItsOwnText) {
    // SubPath takes an inclusive range of component indices and cuts its text out of the source
    // text, so only a range starting at 0 includes the root.
    const NodePath path(R"(\a\b\c)");
    struct {
        std::uint64_t first, last;
        std::string text;
        Components components;
    } const cases[] = {
        {0, 0, R"(\)", {R"(\)"}},
        {0, 1, R"(\a)", {R"(\)", "a"}},
        {1, 2, R"(a\b)", {"a", "b"}},
        {2, 3, R"(b\c)", {"b", "c"}},
        {3, 3, "c", {"c"}},
        {0, 3, R"(\a\b\c)", {R"(\)", "a", "b", "c"}},
    };
    for (const auto& c : cases) {
        const NodePath sub = path.SubPath(c.first, c.last);
        EXPECT_EQ(c.text, sub.GetText()) << c.first << ".." << c.last;
        EXPECT_EQ(c.components, ComponentsOf(sub)) << c.first << ".." << c.last;
    }
    const NodePath unc(R"(\\srv\share)");
    // Because the text is cut from the source, range 0..1 keeps both leading backslashes of the
    // UNC-style path.
    EXPECT_EQ(R"(\\srv)", unc.SubPath(0, 1).GetText());
    EXPECT_EQ("share", unc.SubPath(2, 2).GetText());
}

TEST(NodePathTest, IndicesOutsideThePathAreRejected) {
    // The path has three components, so valid indices are 0 to 2; index 3, the largest 64-bit
    // index and a range ending at 3 are rejected, as is any range whose first index is after its
    // last.
    const NodePath path(R"(\a\b)");
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    ExpectInvalidArgument([&] { path.GetComponent(3); }, nullptr, "component at the count");
    ExpectInvalidArgument([&] { path.GetComponent(huge); }, nullptr, "huge component index");
    ExpectInvalidArgument([&] { path.SubPath(2, 1); }, nullptr, "first after last");
    ExpectInvalidArgument([&] { path.SubPath(0, 3); }, nullptr, "last at the count");
    ExpectInvalidArgument([&] { path.SubPath(huge, huge); }, nullptr, "huge range");
    // The empty path has one component, so its only valid range is 0..0.
    ExpectInvalidArgument([&] { NodePath("").SubPath(0, 1); }, nullptr, "past the empty root");

    NodePath::Iterator it = path.Begin();
    for (int i = 0; i < 3; ++i) it.Next();
    ASSERT_FALSE(it.HasCurrent());
    ExpectInvalidArgument([&] { it.Current(); }, nullptr, "Current past the end");
    ExpectInvalidArgument([&] { it.PathToCurrent(); }, nullptr, "PathToCurrent past the end");
}

TEST(NodePathTest, IteratorWalksItsOwnCopy) {
    NodePath path("/a/b");
    // The iterator walks the path as it was at Begin, and PathToCurrent returns the prefix up to
    // and including the current component.
    NodePath::Iterator it = path.Begin();
    path.Append("c");  // not seen by the iterator taken before

    Components walked;
    std::vector<std::string> prefixes;
    for (; it.HasCurrent(); it.Next()) {
        walked.push_back(it.Current());
        prefixes.push_back(it.PathToCurrent().GetText());
    }
    EXPECT_EQ((Components{R"(\)", "a", "b"}), walked);
    EXPECT_EQ((std::vector<std::string>{R"(\)", R"(\a)", R"(\a\b)"}), prefixes);
    // Next past the end is allowed and leaves the iterator ended.
    it.Next();
    EXPECT_FALSE(it.HasCurrent());

    NodePath::Iterator second = path.Begin();
    second.Next();
    // A copied iterator keeps its own position, and assignment takes over the other iterator's
    // position.
    NodePath::Iterator copy(second);
    second.Next();
    EXPECT_EQ("a", copy.Current());
    EXPECT_EQ(R"(\a)", copy.PathToCurrent().GetText());
    copy = second;
    EXPECT_EQ("b", copy.Current());
}

TEST(NodePathTest, CopiesNeverShare) {
    // Copying and assigning make independent paths; Append on one never shows in the other.
    NodePath original(R"(\a)");
    NodePath copy(original);
    copy.Append("b");
    EXPECT_EQ(R"(\a)", original.GetText());
    NodePath assigned;
    assigned = original;
    original.Append("c");
    EXPECT_EQ(R"(\a)", assigned.GetText());
    EXPECT_EQ(0, original.Compare(original));
}

TEST(NodePathTest, UninitialisedPathThrows102AndLogsIt) {
    const NodePath null;
    EXPECT_TRUE(null.IsNull());
    // Two null paths compare equal without throwing; mixing a null path with an initialised one
    // throws, as the list below checks.
    EXPECT_EQ(0, null.Compare(NodePath()));
    EXPECT_TRUE(null == NodePath());

    const NodePath path(R"(\a)");
    // Append is called on a copy because the null path is const; the copy is null too and must
    // still throw.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"GetText", [&] { null.GetText(); }},
        {"GetComponentCount", [&] { null.GetComponentCount(); }},
        {"GetComponent", [&] { null.GetComponent(0); }},
        {"GetLastComponent", [&] { null.GetLastComponent(); }},
        {"Append", [&] { NodePath(null).Append("a"); }},
        {"WithComponent", [&] { null.WithComponent("a"); }},
        {"SubPath", [&] { null.SubPath(0, 0); }},
        {"Begin", [&] { null.Begin(); }},
        {"Compare with an initialised path", [&] { null.Compare(path); }},
        {"initialised compared with it", [&] { path.Compare(null); }},
        {"==", [&] { (void)(path == null); }},
        {"IsAncestorOf", [&] { null.IsAncestorOf(path); }},
        {"IsAncestorOrSelfOf of it", [&] { path.IsAncestorOrSelfOf(null); }},
    };
    for (const auto& call : calls) {
        // A fresh recording logger for each call shows that every failing call logs exactly one
        // error line with the message.
        testsupport::ScopedRecordingLogger log;
        testsupport::ExpectThrows<InternalLogicConsistencyException>(call.second, 102, kUninitialised,
                                                                      call.first);
        EXPECT_EQ(std::vector<std::string>{kUninitialised}, log.At(LogLevelError)) << call.first;
    }

    NodePath assigned(R"(\a)");
    // Assigning a null path over an initialised one makes it null, and copying a null path gives a
    // null path, with neither throwing.
    assigned = null;
    EXPECT_TRUE(assigned.IsNull());
    EXPECT_TRUE(NodePath(null).IsNull());
}

}  // namespace
