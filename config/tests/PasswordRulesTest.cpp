#include "config/PasswordRules.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

namespace {

// Hands out scripted draws and records the ranges asked for.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<int> draws) : draws_(std::move(draws)) {}
    int Next(int min, int max) override {
        asked.push_back({min, max});
        int value = draws_.empty() ? min : draws_.front();
        if (!draws_.empty()) draws_.pop_front();
        return value;
    }
    std::vector<std::pair<int, int>> asked;

private:
    std::deque<int> draws_;
};

std::string Members(const CharacterClass& characters) {
    std::string text;
    for (int i = 0; i < characters.Count(); ++i) text += characters.At(i);
    return text;
}

int CountOf(const std::string& text, const CharacterClass& characters) {
    int count = 0;
    for (char c : text) count += characters.Contains(c) ? 1 : 0;
    return count;
}

TEST(PasswordRulesTest, RangesTextsParse) {
    struct Case {
        const char* ranges;
        const char* members;  // null: no set
    };
    const Case cases[] = {
        {"a-e", "abcde"},    {"e-a", "abcde"},  {"abc-efg", "abcde"}, {"x", "x"},    {"x-", "x"},
        {"0-2,x,b-a", "012xab"}, {",a,", "a"}, {"", nullptr},         {"-b", nullptr}, {",,", nullptr},
    };
    for (const Case& c : cases) {
        std::shared_ptr<CharacterSet> set = ParseCharacterSet(c.ranges);
        if (c.members == nullptr) {
            EXPECT_EQ(set, nullptr) << c.ranges;
            continue;
        }
        ASSERT_NE(set, nullptr) << c.ranges;
        EXPECT_EQ(Members(*set), c.members) << c.ranges;
        EXPECT_EQ(set->At(set->Count()), '\0');
    }
}

// Bytes above 0x7F order below ASCII: a range from 'a' to 0xE9 covers 0xE9
// up to 'a'.
TEST(PasswordRulesTest, HighBytesOrderBelowAscii) {
    CharacterRange range('a', '\xe9');
    EXPECT_EQ(range.Low(), '\xe9');
    EXPECT_EQ(range.High(), 'a');
    EXPECT_EQ(range.Count(), 'a' - (-23) + 1);
    EXPECT_TRUE(range.Contains('\xff'));
    EXPECT_TRUE(range.Contains('0'));
    EXPECT_FALSE(range.Contains('b'));
    EXPECT_FALSE(range.Contains('\x80'));
}

TEST(PasswordRulesTest, PoliciesGiveRulesWithCounts) {
    struct Case {
        const char* policy;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"", {}},
        {"|", {}},
        {":3", {}},
        {"a-z,A-Z:2|0-9:1", {2, 1}},
        {"a-z: +3", {3}},
        {"a-z:-2", {-2}},
        {"a-z:4x", {4}},
        {"a-z", {0}},                  // no count
        {"a-z:x|0-9:5", {0, 5}},       // a count that is no number reads as 0
        {"a-z:99999999999999999999", {kMaxPasswordRuleCount}},
        {"a-z:-99999999999999999999", {-kMaxPasswordRuleCount}},
    };
    for (const Case& c : cases) {
        PasswordRules rules(c.policy, true);
        std::vector<int> counts;
        for (const PasswordRule& rule : rules.Rules()) counts.push_back(rule.requiredCount);
        EXPECT_EQ(counts, c.counts) << c.policy;
    }
}

TEST(PasswordRulesTest, RuleAlreadyMetOrNotPositiveInsertsNothing) {
    CharacterRange digits('0', '9');
    ScriptedRandom random({});
    EXPECT_EQ(ApplyPasswordRule("ab12", digits, 2, random), "ab12");
    EXPECT_EQ(ApplyPasswordRule("ab", digits, 0, random), "ab");
    EXPECT_EQ(ApplyPasswordRule("ab", digits, -3, random), "ab");
    EXPECT_TRUE(random.asked.empty());
    EXPECT_EQ(PasswordRules("", true).Apply("text"), "text");
    EXPECT_EQ(PasswordRules("|", false).Apply("text"), "text");
}

// Each insertion draws a position over the text left by the one before, then
// a character index; positions equal to the length append.
TEST(PasswordRulesTest, InsertionsDrawPositionThenCharacter) {
    CharacterRange digits('0', '9');
    ScriptedRandom random({1, 5, 4, 9});
    EXPECT_EQ(ApplyPasswordRule("abc", digits, 2, random), "a5bc9");
    const std::vector<std::pair<int, int>> expected = {{0, 3}, {0, 10}, {0, 4}, {0, 10}};
    EXPECT_EQ(random.asked, expected);
}

// The top draw of the index names one past the last character; a class that
// holds the code 0 never puts it into a password.
TEST(PasswordRulesTest, InsertedCharacterIsNeverNul) {
    CharacterRange digits('0', '9');
    ScriptedRandom top({0, 10});
    EXPECT_EQ(ApplyPasswordRule("", digits, 1, top), "9");

    CharacterRange aroundNul('\xff', '\x01');  // -1, 0, 1
    ScriptedRandom atNul({0, 1});
    EXPECT_EQ(ApplyPasswordRule("", aroundNul, 1, atNul), "\x01");

    CharacterRange onlyNul('\0', '\0');
    ScriptedRandom any({0, 0});
    EXPECT_EQ(ApplyPasswordRule("ab", onlyNul, 1, any), "ab");

    CharacterSet empty;
    EXPECT_EQ(ApplyPasswordRule("ab", empty, 3, any), "ab");
}

TEST(PasswordRulesTest, HugeCountIsBounded) {
    PasswordRules rules("a-z:2147483647", true);
    const std::string out = rules.Apply("X");
    EXPECT_EQ(out.size(), 1u + kMaxPasswordRuleCount);
    CharacterRange letters('a', 'z');
    ScriptedRandom random({});
    EXPECT_EQ(ApplyPasswordRule("", letters, 2147483647, random).size(), static_cast<std::size_t>(kMaxPasswordRuleCount));
}

TEST(PasswordRulesTest, DeterministicRulesRepeatThemselves) {
    PasswordRules rules("a-z,A-Z:2|0-9:3|!-/:1", true);
    const std::string first = rules.Apply("XY");
    EXPECT_EQ(rules.Apply("XY"), first);                               // fresh source on every call
    EXPECT_EQ(PasswordRules("a-z,A-Z:2|0-9:3|!-/:1", true).Apply("XY"), first);
    EXPECT_EQ(first.size(), 2u + 3u + 1u);                             // the two letters are there already
    EXPECT_EQ(first.find('\0'), std::string::npos);
    EXPECT_NE(PasswordRules("a-z,A-Z:2|0-9:3|!-/:1", true).Apply("XZ"), first);
}

// The first draw digests the seed: HAVAL-128/3 of "a" starts 0C D4 07 39,
// read big-endian and scaled to the range.
TEST(PasswordRulesTest, HashSeededDrawsFollowTheDigestChain) {
    HashSeededRandom random("a");
    EXPECT_EQ(random.Next(0, 1000), 50);
    HashSeededRandom again("a");
    again.Next(0, 1000);
    HashSeededRandom other("a");
    other.Next(0, 1);
    EXPECT_EQ(again.Next(-5, 5), other.Next(-5, 5));  // the state does not depend on the range
}

TEST(PasswordRulesTest, TimeSeededRulesMeetThePolicyWithinBounds) {
    TimeSeededRandom random;
    for (int i = 0; i < 2000; ++i) {
        const int value = random.Next(3, 9);
        ASSERT_GE(value, 3);
        ASSERT_LE(value, 9);
    }
    PasswordRules rules("a-z:2|0-9:4", false);
    CharacterRange letters('a', 'z');
    CharacterRange digits('0', '9');
    for (int i = 0; i < 20; ++i) {
        const std::string out = rules.Apply("XX");
        EXPECT_EQ(out.size(), 8u);
        EXPECT_EQ(CountOf(out, letters), 2) << out;
        EXPECT_EQ(CountOf(out, digits), 4) << out;
    }
}

// Policies come from config.ini: junk of every kind parses without a crash,
// and what it makes of a text holds every byte of the text, no code 0, and no
// more insertions than the bounded counts allow.
TEST(PasswordRulesTest, JunkPoliciesNeverCrash) {
    std::mt19937 random(2024);
    static const char kAlphabet[] = "az09AZ|:,-+ \t\xe9\x80\xff\x00";
    const std::string alphabet(kAlphabet, sizeof(kAlphabet) - 1);
    for (int i = 0; i < 1000; ++i) {
        std::string policy(random() % 40, ' ');
        for (char& c : policy) c = alphabet[random() % alphabet.size()];
        const std::string text = "Text" + std::to_string(i);
        PasswordRules rules(policy, i % 2 == 0);
        std::size_t bound = text.size();
        for (const PasswordRule& rule : rules.Rules()) {
            ASSERT_NE(rule.characters, nullptr) << policy;
            ASSERT_LE(rule.requiredCount, kMaxPasswordRuleCount) << policy;
            if (rule.requiredCount > 0) bound += static_cast<std::size_t>(rule.requiredCount);
        }
        const std::string out = rules.Apply(text);
        EXPECT_EQ(out.find('\0'), std::string::npos) << policy;
        EXPECT_LE(out.size(), bound) << policy;
        std::size_t at = 0;
        for (char c : out) {
            if (at < text.size() && c == text[at]) ++at;
        }
        EXPECT_EQ(at, text.size()) << "the text's own bytes stay in order: " << policy;
    }
}

}  // namespace
