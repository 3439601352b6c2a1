#pragma once
// A password policy given as text, and the means to make a text meet it by
// inserting missing characters at pseudo-random positions.
//
// Policy grammar: parts separated by "|"; a part is a ranges text, ":" and
// the least number of characters wanted from those ranges; a ranges text is
// items separated by ","; an item is "x" or "x-y" (only the first character
// of each side counts, and the two may be given in either order). Characters
// are single bytes compared as signed 8-bit values.
// Example: "a-z,A-Z:2|0-9:1" asks for two letters and one digit.

#include <memory>
#include <string>
#include <vector>

class Hash;

class CharacterClass {
public:
    virtual bool Contains(char c) const = 0;
    virtual int Count() const = 0;
    virtual char At(int index) const = 0;
    virtual ~CharacterClass();
};

// The characters from low to high inclusive, in signed order.
class CharacterRange : public CharacterClass {
public:
    CharacterRange(char first, char second);  // either order
    bool Contains(char c) const override;
    int Count() const override;
    char At(int index) const override;
    char Low() const { return low_; }
    char High() const { return high_; }

private:
    signed char low_;
    signed char high_;
};

// The union of ranges, indexed in the order they were added.
class CharacterSet : public CharacterClass {
public:
    void Add(std::shared_ptr<CharacterRange> range);
    bool Contains(char c) const override;
    int Count() const override;
    char At(int index) const override;  // character code 0 outside the set

private:
    struct Entry {
        std::shared_ptr<CharacterRange> range;
        int end;
    };
    std::vector<Entry> entries_;
};

class RandomSource {
public:
    virtual ~RandomSource();
    // A number from min to max inclusive.
    virtual int Next(int min, int max) = 0;
};

// Draws from a generator seeded once from the clock when the source is made.
class TimeSeededRandom : public RandomSource {
public:
    TimeSeededRandom();
    int Next(int min, int max) override;
};

// A deterministic source: each draw digests the previous state with
// HAVAL-128/3, starting from the seed text.
class HashSeededRandom : public RandomSource {
public:
    explicit HashSeededRandom(const std::string& seed);
    ~HashSeededRandom() override;
    int Next(int min, int max) override;

private:
    std::unique_ptr<Hash> hash_;
    std::string state_;
};

struct PasswordRule {
    std::shared_ptr<CharacterSet> characters;
    int requiredCount;
};

class PasswordRules {
public:
    // Parses the policy; unusable parts are ignored, it never fails.
    PasswordRules(const std::string& policy, bool deterministic);

    // `text` with the characters inserted that each rule still misses. A
    // deterministic object gives the same result for the same text.
    std::string Apply(const std::string& text);

    const std::vector<PasswordRule>& Rules() const { return rules_; }

private:
    std::vector<PasswordRule> rules_;
    bool deterministic_;
    std::shared_ptr<RandomSource> random_;
};

// The ranges of a ranges text, or null when no item gives a range.
std::shared_ptr<CharacterSet> ParseCharacterSet(const std::string& ranges);

// `text` with characters of `characters` inserted until it holds at least
// `requiredCount` of them.
std::string ApplyPasswordRule(const std::string& text, const CharacterClass& characters, int requiredCount,
                              RandomSource& random);

// A required count in a policy is capped at this; a larger one reads as it.
constexpr int kMaxPasswordRuleCount = 1024;
