/*
 * Makes a text meet a password policy by inserting characters. The constructor splits the policy
 * at "|", then splits each part at its first ":" into a ranges text for ParseCharacterSet and a
 * count. It keeps a rule for each part that yields a set. Apply runs ApplyPasswordRule once per
 * rule, in policy order, so each rule sees what earlier rules inserted. Positions and characters
 * are drawn from a RandomSource.
 */
#include "config/PasswordRules.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "config/Hash.h"
#include "foundation/NumberScan.h"

namespace {

// The count after a part's ":", read by kLeadingInteger (leading blanks, an
// optional sign, the digits up to the first other character; no digits read
// as 0). A count beyond kMaxPasswordRuleCount either way reads as that bound
// with its sign, so that a policy from a file cannot make us insert without
// end.
int ParseRequiredCount(const std::string& text) {
    const long long value = ReadIntegerOrZero<long long>(text, kLeadingInteger);
    if (value > kMaxPasswordRuleCount) return kMaxPasswordRuleCount;
    if (value < -kMaxPasswordRuleCount) return -kMaxPasswordRuleCount;
    return static_cast<int>(value);
}

// Every separator cuts, so empty pieces are kept: "a,,b" gives "a", "", "b", and "" gives one
// empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Truncates toward zero a value that lies between min and max.
int Scale(double fraction, int min, int max) {
    // The span is taken in 64 bits so that max - min cannot overflow an int. A fraction of 1 gives
    // max itself: Scale(1.0, 0, 10) is 10, and Scale(0.55, 0, 10) is 5.
    const double span = static_cast<double>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(span * fraction + min));
}

}  // namespace

CharacterClass::~CharacterClass() = default;

CharacterRange::CharacterRange(char first, char second) {
    // The signed casts put bytes from 0x80 up below the ASCII characters, and sorting the two ends
    // makes "z-a" and "a-z" both give low 'a' and high 'z'.
    const auto a = static_cast<signed char>(first);
    const auto b = static_cast<signed char>(second);
    low_ = a < b ? a : b;
    high_ = a < b ? b : a;
}

bool CharacterRange::Contains(char c) const {
    const auto value = static_cast<signed char>(c);
    return low_ <= value && value <= high_;
}

int CharacterRange::Count() const {
    return high_ - low_ + 1;
}

char CharacterRange::At(int index) const {
    return static_cast<char>(low_ + index);
}

void CharacterSet::Add(std::shared_ptr<CharacterRange> range) {
    if (!range) return;
    // end is the running total after this range, so for "a-c,x-z" the entries hold 3 and 6.
    // Overlapping ranges are counted twice.
    const int end = Count() + range->Count();
    entries_.push_back(Entry{std::move(range), end});
}

bool CharacterSet::Contains(char c) const {
    for (const Entry& entry : entries_) {
        if (entry.range->Contains(c)) return true;
    }
    return false;
}

int CharacterSet::Count() const {
    return entries_.empty() ? 0 : entries_.back().end;
}

char CharacterSet::At(int index) const {
    if (index < 0) return '\0';
    for (const Entry& entry : entries_) {
        // The first entry whose end exceeds index holds it, at index minus the count before that
        // entry. For "a-c,x-z", At(4) passes end 3, stops at end 6 and gives At(4 - 3), which is
        // 'y'.
        if (entry.end > index) return entry.range->At(index - (entry.end - entry.range->Count()));
    }
    return '\0';
}

RandomSource::~RandomSource() = default;

TimeSeededRandom::TimeSeededRandom() {
    // This reseeds the global rand() generator on every construction, so sources made while time()
    // returns the same value restart the same sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int TimeSeededRandom::Next(int min, int max) {
    // Masking to 15 bits fixes the range at 0 to 32767 whatever RAND_MAX is, so dividing by 32767
    // gives a fraction from 0 to 1.
    const int raw = std::rand() & 0x7FFF;  // 0 to 32767
    return Scale(raw / 32767.0, min, max);
}

HashSeededRandom::HashSeededRandom(const std::string& seed) : hash_(CreateHash(kHashHaval128Pass3)), state_(seed) {}

HashSeededRandom::~HashSeededRandom() = default;

int HashSeededRandom::Next(int min, int max) {
    state_ = HashBytes(*hash_, state_);
    const auto* b = reinterpret_cast<const unsigned char*>(state_.data());
    // The first four bytes of the new digest, read big-endian and divided by 2^32 - 1, give a
    // fraction from 0 to 1. The next draw hashes this digest again.
    const std::uint32_t v = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                            static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
    return Scale(v / 4294967295.0, min, max);
}

std::shared_ptr<CharacterSet> ParseCharacterSet(const std::string& ranges) {
    std::shared_ptr<CharacterSet> set;
    for (const std::string& item : Split(ranges, ',')) {
        const std::size_t dash = item.find('-');
        const std::string first = item.substr(0, dash);
        const std::string second = dash == std::string::npos ? std::string() : item.substr(dash + 1);
        // An empty item and an item starting with "-" give no range; "x" and "x-" both give the
        // single character x.
        if (first.empty()) continue;
        auto range = std::make_shared<CharacterRange>(first[0], second.empty() ? first[0] : second[0]);
        if (!set) set = std::make_shared<CharacterSet>();
        set->Add(std::move(range));
    }
    return set;
}

std::string ApplyPasswordRule(const std::string& text, const CharacterClass& characters, int requiredCount,
                              RandomSource& random) {
    // Matches are counted only up to the required number. A count of 0 or less needs nothing and
    // returns the text unchanged.
    int missing = requiredCount < kMaxPasswordRuleCount ? requiredCount : kMaxPasswordRuleCount;
    for (std::size_t i = 0; i < text.size() && missing > 0; ++i) {
        if (characters.Contains(text[i])) --missing;
    }
    std::string out = text;
    const int count = characters.Count();
    for (int k = 0; k < missing && count > 0; ++k) {
        // The position is drawn before the character, each from 0 to its bound inclusive, so an
        // insertion may go at the end. Swapping these two draws changes every deterministic
        // result.
        const int position = random.Next(0, static_cast<int>(out.size()));
        int index = random.Next(0, count);
        // The top draw would name one past the last character.
        if (index >= count) index = count - 1;
        if (index < 0) index = 0;
        // A password never holds the character code 0: take the next
        // character of the class instead.
        char c = characters.At(index);
        // The search wraps around the class. If every character tried is code 0, insertion stops.
        for (int step = 1; c == '\0' && step < count; ++step) c = characters.At((index + step) % count);
        if (c == '\0') break;
        out.insert(static_cast<std::size_t>(position), 1, c);
    }
    return out;
}

PasswordRules::PasswordRules(const std::string& policy, bool deterministic) : deterministic_(deterministic) {
    for (const std::string& part : Split(policy, '|')) {
        const std::size_t colon = part.find(':');
        std::shared_ptr<CharacterSet> set = ParseCharacterSet(part.substr(0, colon));
        if (!set) continue;
        // A part without ":" still keeps its rule, with count 0, which inserts nothing.
        const int count = colon == std::string::npos ? 0 : ParseRequiredCount(part.substr(colon + 1));
        rules_.push_back(PasswordRule{set, count});
    }
}

std::string PasswordRules::Apply(const std::string& text) {
    if (deterministic_) {
        // A fresh source seeded with the input on each call is what makes equal texts give equal
        // results. The clock-seeded source is made once and reused, so srand runs once per object.
        random_ = std::make_shared<HashSeededRandom>(text);
    } else if (!random_) {
        random_ = std::make_shared<TimeSeededRandom>();
    }
    std::string out = text;
    for (const PasswordRule& rule : rules_) {
        out = ApplyPasswordRule(out, *rule.characters, rule.requiredCount, *random_);
    }
    return out;
}
