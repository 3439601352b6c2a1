/*
 * Parses a path text into one string plus a list of offset-and-length components, and answers
 * every query from that list. Parse walks the text once, rewriting "/" to "\" in place and passing
 * each separator to RecordComponent, which records the root or the name before it and may erase a
 * doubled or trailing separator. Each NodePath and Iterator holds its own Impl: copies, sub-paths
 * and Begin all build a new one, so a change to one never reaches another. Comparison and ancestry
 * look at component texts only, never at the whole text.
 */
#include "OpenBackupApi/model/NodePath.h"

#include "foundation/Exception.h"
#include "foundation/InternalLogicConsistencyException.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The only separator kept in the text; Parse writes it over each "/" it reads.
const char kSeparator = '\\';
// Initial capacity of the component list only; a path may hold any number of components.
const std::size_t kReservedComponents = 10;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Offsets index `text` directly, so an edit of `text` must leave recorded components valid: Parse
// only erases characters after the end of the last recorded component.
struct NodePath::Impl {
    struct Component {
        std::uint64_t offset;
        // 0 for an empty root.
        std::uint64_t length;
    };

    std::string text;
    std::vector<Component> components;

    // No bounds check; callers have already checked `index`.
    std::string ComponentText(std::uint64_t index) const {
        const Component& c = components[index];
        return text.substr(c.offset, c.length);
    }

    // Records the component that ends at `position` after `run` name
    // characters, and returns how far the position moves past the separator
    // that ended it: 1, or 0 when that separator was dropped from the text.
    std::uint64_t RecordComponent(std::uint64_t position, std::uint64_t run) {
        const std::size_t count = components.size();
        if (position == 1 && !text.empty() && text[0] == kSeparator) {
            // A second separator right after a leading one: it stays in the
            // text, and the root stays the single "\".
            return 1;
        }
        if (position == 0 && run == 0 && !text.empty()) {
            components.push_back({0, 1});  // the root "\"
            return 1;
        }
        // Example: "Data\Reports" reaches its first separator at position 4 with run 4, so the
        // empty root {0,0} and "Data" {0,4} are recorded.
        if (run > 0) {
            if (count == 0) components.push_back({0, 0});  // the empty root
            components.push_back({position - run, run});
            return 1;
        }
        // Two separators in a row, or the end right after a separator.
        if (count == 0) {
            components.push_back({position, 0});
            return 1;
        }
        // With only the root recorded, a further leading separator stays in the text.
        if (count == 1) return 1;
        // Erases the earlier separator at position - 1; the current one slides into its place, so
        // returning 0 leaves `position` on the next character. Example: "a\\b" becomes "a\b" with
        // components "", "a", "b"; a trailing separator, as in "a\", is erased the same way.
        text.erase(position - 1, 1);
        return 0;
    }

    // The components first to last (checked by the caller), each offset
    // reduced so that it addresses the new text.
    std::shared_ptr<Impl> Sub(std::uint64_t first, std::uint64_t last) const {
        // Example: for "\Data\Reports" ({0,1}, {1,4}, {6,7}), Sub(1, 2) gives the text
        // "Data\Reports" with {0,4} and {5,7}; its component 0 is "Data", not a root.
        const std::uint64_t begin = components[first].offset;
        const std::uint64_t end = components[last].offset + components[last].length;
        auto sub = std::make_shared<Impl>();
        sub->text = text.substr(begin, end - begin);
        sub->components.reserve(last - first + 1);
        for (std::uint64_t i = first; i <= last; ++i) {
            sub->components.push_back({components[i].offset - begin, components[i].length});
        }
        return sub;
    }

    void Parse(const std::string& input) {
        // `position` indexes this copy, which falls behind the input's index once a separator has
        // been erased.
        text = input;
        components.reserve(kReservedComponents);
        std::uint64_t position = 0;  // index in `text` of the character read
        std::uint64_t run = 0;       // name characters since the last separator
        for (char c : input) {
            if (!IsSeparator(c)) {
                ++position;
                ++run;
                continue;
            }
            // Normalised before RecordComponent, so any separator it keeps or erases is already
            // "\".
            text[position] = kSeparator;
            position += RecordComponent(position, run);
            run = 0;
        }
        // Records the last name, or handles an end right after a separator; an empty input gets
        // the single empty root, so every parsed path has at least one component.
        RecordComponent(position, run);
    }
};

NodePath::NodePath() = default;

NodePath::NodePath(const std::string& text) : impl_(std::make_shared<Impl>()) { impl_->Parse(text); }

NodePath::NodePath(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A deep copy: the new path gets its own Impl, and an uninitialised path stays uninitialised.
NodePath::NodePath(const NodePath& other)
    : impl_(other.impl_ ? std::make_shared<Impl>(*other.impl_) : nullptr) {}

NodePath& NodePath::operator=(const NodePath& other) {
    if (this != &other) impl_ = other.impl_ ? std::make_shared<Impl>(*other.impl_) : nullptr;
    return *this;
}

NodePath::~NodePath() = default;

// Skips Parse, so separators in `name` stay as written and the root rule does not apply.
NodePath NodePath::FromSingleComponent(const std::string& name) {
    auto impl = std::make_shared<Impl>();
    impl->text = name;
    impl->components.reserve(kReservedComponents);
    impl->components.push_back({0, name.size()});
    return NodePath(std::move(impl));
}

const NodePath::Impl& NodePath::Checked() const {
    if (!impl_) throw InternalLogicConsistencyException("Unable to use uninitialized NodePath object", kErrorProtocol);
    return *impl_;
}

bool NodePath::IsNull() const { return !impl_; }

const std::string& NodePath::GetText() const { return Checked().text; }

std::uint64_t NodePath::GetComponentCount() const { return Checked().components.size(); }

std::string NodePath::GetComponent(std::uint64_t index) const {
    const Impl& impl = Checked();
    if (index >= impl.components.size()) {
        ThrowInvalidArgument(MessageStream::Create()
                             << "NodePath component " << index << " is out of range: the path has "
                             << impl.components.size() << " components");
    }
    return impl.ComponentText(index);
}

std::string NodePath::GetLastComponent() const {
    const Impl& impl = Checked();
    // An initialised path always has a component (Parse and FromSingleComponent each record one),
    // so size - 1 is in range.
    return impl.ComponentText(impl.components.size() - 1);
}

NodePath& NodePath::Append(const std::string& name) {
    // Called only for its throw on an uninitialised path.
    Checked();
    std::string& text = impl_->text;
    const std::size_t count = impl_->components.size();
    // A separator goes between the last component and the name, except
    // after an empty root; a single component written with a leading "/"
    // (made by FromSingleComponent) gets none either.
    const bool slashFirst = !text.empty() && text[0] == '/';
    // Example: a path parsed from "" (empty root only) plus Append("Data") gives the text "Data"
    // with no separator; "Data\Reports" plus Append("x") gives "Data\Reports\x".
    if (count > 1 || (count == 1 && impl_->components[0].length != 0 && !slashFirst)) text += kSeparator;
    // The offset is taken after any separator was added, so it points at the first character of
    // `name`.
    impl_->components.push_back({text.size(), name.size()});
    text += name;
    return *this;
}

NodePath NodePath::WithComponent(const std::string& name) const {
    // Copies first, so the Append below changes only the copy.
    NodePath copy(*this);
    copy.Append(name);
    return copy;
}

NodePath NodePath::SubPath(std::uint64_t first, std::uint64_t last) const {
    const Impl& impl = Checked();
    if (first > last || last >= impl.components.size()) {
        ThrowInvalidArgument(MessageStream::Create()
                             << "NodePath sub-path " << first << " to " << last
                             << " is out of range: the path has " << impl.components.size() << " components");
    }
    return NodePath(impl.Sub(first, last));
}

// Copies the Impl, so the iterator keeps its components even if this path later changes or is
// destroyed.
NodePath::Iterator NodePath::Begin() const { return Iterator(std::make_shared<const Impl>(Checked())); }

int NodePath::Compare(const NodePath& other) const {
    if (impl_ == other.impl_) return 0;  // the same object, or both uninitialised
    const Impl& mine = Checked();
    const Impl& theirs = other.Checked();
    const std::size_t shared = std::min(mine.components.size(), theirs.components.size());
    for (std::size_t i = 0; i < shared; ++i) {
        const std::string a = mine.ComponentText(i);
        const std::string b = theirs.ComponentText(i);
        // Example: "Data" against "Data2" differ here and compare negative, the prefix ordering
        // first.
        if (a != b) return a.compare(b);
    }
    // Example: "\Data" against "\Data\Reports" share 2 equal components, so the shorter orders
    // first and Compare returns -1 from the next line's mirror case.
    if (mine.components.size() > shared) return 1;
    if (theirs.components.size() > shared) return -1;
    return 0;
}

bool NodePath::operator==(const NodePath& other) const { return Compare(other) == 0; }
bool NodePath::operator!=(const NodePath& other) const { return Compare(other) != 0; }
bool NodePath::operator<(const NodePath& other) const { return Compare(other) < 0; }

std::uint64_t NodePath::CommonComponents(const NodePath& other) const {
    const Impl& mine = Checked();
    const Impl& theirs = other.Checked();
    std::uint64_t i = 0;
    while (i < mine.components.size() && i < theirs.components.size() &&
           mine.ComponentText(i) == theirs.ComponentText(i)) {
        ++i;
    }
    return i;
}

bool NodePath::IsAncestorOf(const NodePath& other) const {
    const std::uint64_t common = CommonComponents(other);
    // Example: "\Data" (2 components) against "\Data\Reports" (3): common is 2, equal to this
    // count and below 3, so true; a path against itself is false here and true in
    // IsAncestorOrSelfOf.
    return common == GetComponentCount() && common < other.GetComponentCount();
}

bool NodePath::IsAncestorOrSelfOf(const NodePath& other) const {
    return CommonComponents(other) == GetComponentCount();
}

NodePath::Iterator::Iterator(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

// Deep copy, so two iterators never share a path.
NodePath::Iterator::Iterator(const Iterator& other)
    : impl_(std::make_shared<const Impl>(*other.impl_)), index_(other.index_) {}

NodePath::Iterator& NodePath::Iterator::operator=(const Iterator& other) {
    if (this != &other) {
        impl_ = std::make_shared<const Impl>(*other.impl_);
        index_ = other.index_;
    }
    return *this;
}

NodePath::Iterator::~Iterator() = default;

bool NodePath::Iterator::HasCurrent() const { return index_ < impl_->components.size(); }

std::string NodePath::Iterator::Current() const {
    if (!HasCurrent()) ThrowInvalidArgument(MessageStream::Create() << "NodePath iterator is past the end");
    return impl_->ComponentText(index_);
}

void NodePath::Iterator::Next() {
    // At the end Next does nothing, so the index never passes the component count.
    if (HasCurrent()) ++index_;
}

NodePath NodePath::Iterator::PathToCurrent() const {
    if (!HasCurrent()) ThrowInvalidArgument(MessageStream::Create() << "NodePath iterator is past the end");
    // Example: at index 1 of "\Data\Reports", Sub(0, 1) gives the path "\Data".
    return NodePath(impl_->Sub(0, index_));
}
