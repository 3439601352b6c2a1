#pragma once
// The path of a node in a plug-in's tree (a folder, a database, a virtual
// machine): a text such as \Data\Reports together with its split into
// components.
//
// A path is parsed from a text written with either separator, "\" or "/",
// and stored with backslashes only. Component 0 is the root: "\" when the
// text begins with a separator, the empty text otherwise; the names between
// separators follow. Paths are ordered component by component, never by
// their text. This is pure string handling: "\" and "/" are ordinary
// characters to the platform's file system and nothing here touches it.
//
// A NodePath is a value: copying makes a new text and component list, so no
// two paths (nor an iterator and its path) ever share state. A
// default-constructed path is uninitialised; every operation that needs the
// text or the components throws InternalLogicConsistencyException ("Unable
// to use uninitialized NodePath object", code 102) on it, and that
// exception's constructor writes its message to the process log at level
// Error. Indices outside the path (a component index, a sub-path range, an
// iterator past the end) throw InvalidArgumentException (105) and read
// nothing.
//
// No locks: one value is used by one thread at a time; distinct values may be
// used by different threads at once.

#include <cstdint>
#include <memory>
#include <string>

class NodePath {
    struct Impl;

public:
    // A position in a path's components, starting at component 0. It holds
    // its own copy of the path: changes to the path after Begin do not reach
    // it.
    class Iterator {
    public:
        Iterator(const Iterator& other);
        Iterator& operator=(const Iterator& other);
        ~Iterator();

        // True while the position is below the component count.
        bool HasCurrent() const;
        // A copy of the current component; 105 past the end.
        std::string Current() const;
        // Moves to the next component; at the end it stays at the end.
        void Next();
        // The components 0 to the current one, both included; 105 past the
        // end.
        NodePath PathToCurrent() const;

    private:
        friend class NodePath;
        explicit Iterator(std::shared_ptr<const Impl> impl);

        std::shared_ptr<const Impl> impl_;
        std::uint64_t index_ = 0;
    };

    // Uninitialised.
    NodePath();
    // Parses `text`; both separators are accepted and stored as "\". Implicit: a text
    // may stand wherever a path is expected.
    NodePath(const std::string& text);  // NOLINT(google-explicit-constructor)
    NodePath(const NodePath& other);
    NodePath& operator=(const NodePath& other);
    ~NodePath();

    // A path of exactly one component, `name` used verbatim: neither parsed
    // nor normalised.
    static NodePath FromSingleComponent(const std::string& name);

    // True for an uninitialised path. Never throws.
    bool IsNull() const;
    // The normalised text, valid while this path lives and is not changed.
    const std::string& GetText() const;
    // At least 1 for an initialised path.
    std::uint64_t GetComponentCount() const;
    // A copy of component `index`; 105 unless index < GetComponentCount().
    std::string GetComponent(std::uint64_t index) const;
    std::string GetLastComponent() const;

    // Adds `name` as one more component, in place, and returns this path.
    // The name is used verbatim: separators in it are not split.
    NodePath& Append(const std::string& name);
    // A copy of this path with `name` appended; this path is unchanged.
    NodePath WithComponent(const std::string& name) const;
    // The components first to last, both included, addressing a new text;
    // 105 unless first <= last < GetComponentCount().
    NodePath SubPath(std::uint64_t first, std::uint64_t last) const;

    Iterator Begin() const;

    // Negative, zero or positive: components compared one by one as
    // unsigned bytes, case-sensitive, a component that begins another
    // ordering first; then the path with fewer components first. Two
    // uninitialised paths are equal; one uninitialised against an
    // initialised one throws 102.
    int Compare(const NodePath& other) const;
    bool operator==(const NodePath& other) const;
    bool operator!=(const NodePath& other) const;
    bool operator<(const NodePath& other) const;

    // This path's components are a proper beginning of `other`'s.
    bool IsAncestorOf(const NodePath& other) const;
    // This path's components are a beginning of `other`'s, or all of them.
    bool IsAncestorOrSelfOf(const NodePath& other) const;

private:
    explicit NodePath(std::shared_ptr<Impl> impl);
    const Impl& Checked() const;
    // How many leading components the two paths share.
    std::uint64_t CommonComponents(const NodePath& other) const;

    std::shared_ptr<Impl> impl_;
};

namespace BackupApi {
using ::NodePath;
}  // namespace BackupApi
