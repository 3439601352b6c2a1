/*
 * Checks the hash objects made by CreateHash and CreateKeyedHash against published digests. It
 * also checks that feeding Update in pieces matches one whole update, that an object can be
 * reused, and that unknown type numbers give no object. The CityHash text type is checked for its
 * growing decimal output, and the raw CityHash functions for stable, length-sensitive results over
 * many lengths. Sha2Engine is driven directly through Start, Update and Finish, where Start picks
 * the output size. Digests are compared as uppercase hex through DigestToHex, and its round trip
 * with HexToDigest is tested last.
 */
#include "config/Hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "config/CityHash.h"
#include "config/Haval.h"
#include "config/Sha2.h"

namespace {

// Keeps every comparison in uppercase hex, so a failing check prints readable text instead of raw
// digest bytes.
std::string Hex(const std::string& bytes) {
    return DigestToHex(bytes);
}

struct DigestCase {
    int type;
    std::string input;
    // Uppercase hex, as DigestToHex produces it; lowercase text here would never match.
    const char* expected;
};

// Published vectors: HAVAL from its reference implementation, SHA-256 from
// FIPS 180.
const DigestCase kDigestCases[] = {
    {kHashHaval128Pass3, "", "C68F39913F901F3DDF44C707357A7D70"},
    {kHashHaval128Pass3, "a", "0CD40739683E15F01CA5DBCEEF4059F1"},
    {kHashHaval256Pass5, "", "BE417BB4DD5CFB76C7126F4F8EEB1553A449039307B1A3CD451DBFDC0FBBE330"},
    {kHashHaval256Pass5, "a", "DE8FD5EE72A5E4265AF0A756F4E1A1F65C9B2B2F47CF17ECF0D1B88679A3E22F"},
    {kHashSha256, "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {kHashSha256, "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {kHashSha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
};

TEST(HashTest, DigestsMatchPublishedVectors) {
    for (const DigestCase& c : kDigestCases) {
        std::unique_ptr<Hash> hash = CreateHash(c.type);
        ASSERT_NE(hash, nullptr) << c.type;
        // The streamed values name the failing type and input, since all cases share one test.
        EXPECT_EQ(Hex(HashBytes(*hash, c.input)), c.expected) << "type " << c.type << " of \"" << c.input << "\"";
        // Init starts afresh: the same object gives the same digest again.
        EXPECT_EQ(Hex(HashBytes(*hash, c.input)), c.expected) << "second use, type " << c.type;
    }
}

// A long message fed in pieces that straddle the 128-byte HAVAL block (and
// the 64-byte SHA-256 block) gives the digest of feeding it whole.
TEST(HashTest, PiecewiseUpdateEqualsOneUpdate) {
    std::string message;
    // Builds 1000 bytes of shifting values rather than a repeated pattern, so a piece fed twice or
    // skipped would change the digest.
    for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 37 + 11);
    for (int type : {kHashHaval256Pass5, kHashHaval128Pass3, kHashSha256}) {
        std::unique_ptr<Hash> whole = CreateHash(type);
        const std::string expected = HashBytes(*whole, message);
        // substr clips the last piece: with 300 the parts are 300, 300, 300 and 100 bytes; with 7
        // the last is 1000 - 142*7 = 6 bytes.
        for (std::size_t piece : {1u, 7u, 117u, 118u, 128u, 129u, 300u}) {
            std::unique_ptr<Hash> hash = CreateHash(type);
            // Init is called by hand because Update and Final are used directly here, not through
            // HashBytes.
            hash->Init();
            for (std::size_t at = 0; at < message.size(); at += piece) {
                const std::string part = message.substr(at, piece);
                hash->Update(part.data(), static_cast<std::uint32_t>(part.size()));
            }
            EXPECT_EQ(Hex(hash->Final()), Hex(expected)) << "type " << type << ", pieces of " << piece;
        }
    }
}

TEST(HashTest, UnknownTypesGiveNoObject) {
    // Both factories return null for numbers outside their own sets; the keyed factory gets a
    // one-byte key, so only the type can make it fail.
    for (int type : {-1, 4, 5, 6, 100}) EXPECT_EQ(CreateHash(type), nullptr) << type;
    const char key[] = "k";
    for (int type : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(CreateKeyedHash(type, key, 1), nullptr) << type;
}

// RFC 4231 cases 2 (short key) and 6 (a key longer than the block, which is
// replaced by its digest).
TEST(HashTest, HmacSha256MatchesRfcVectors) {
    struct Case {
        std::string key;
        std::string data;
        const char* expected;
    };
    const Case cases[] = {
        {"Jefe", "what do ya want for nothing?", "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54"},
    };
    for (const Case& c : cases) {
        // The key goes in with its explicit size, so all 131 bytes of case 6 arrive, longer than
        // the block.
        std::unique_ptr<Hash> hmac = CreateKeyedHash(kHashHmacSha256, c.key.data(), c.key.size());
        ASSERT_NE(hmac, nullptr);
        hmac->Init();  // does nothing: the key stays in place
        hmac->Update(c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        EXPECT_EQ(Hex(hmac->Final()), c.expected);
    }
}

bool AllDigits(const std::string& text) {
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // An empty text counts as no number, so an empty CityHash output fails the check.
    return !text.empty();
}

TEST(HashTest, CityHashTextIsTwoDecimalNumbersPerUpdateAndKeepsGrowing) {
    std::unique_ptr<Hash> hash = CreateHash(kHashCity128Text);
    ASSERT_NE(hash, nullptr);
    const CityUint128 empty = CityHash128("", 0);
    // The expected text is the two halves in decimal, joined with no separator.
    const std::string first = std::to_string(empty.first) + std::to_string(empty.second);
    EXPECT_EQ(HashBytes(*hash, "", 0), first);
    EXPECT_TRUE(AllDigits(first));

    // Init does not clear the text: a second digest continues the first.
    const std::string abc = "abc";
    const CityUint128 h = CityHash128(abc.data(), abc.size());
    EXPECT_EQ(HashBytes(*hash, abc), first + std::to_string(h.first) + std::to_string(h.second));
}

// No vector of CityHash 1.1 is at hand; these check what its callers rely
// on: every length branch reads only its own bytes (the buffers are exactly
// sized, so the sanitizer catches a stray read), results are stable, and a
// change of one byte or of the length changes the hash.
TEST(HashTest, CityHashCoversEveryLengthWithinItsInput) {
    // Holds the hashes of all earlier lengths, so each new length must also differ from every one
    // before it.
    std::vector<CityUint128> seen;
    // Pairs such as 16/17, 64/65 and 128/129 sit on both sides of a size, so neighbouring paths
    // both run.
    for (std::size_t length : {0u, 1u, 3u, 4u, 7u, 8u, 12u, 13u, 16u, 17u, 24u, 25u, 32u, 33u, 64u, 65u, 127u,
                               128u, 129u, 200u, 255u, 256u, 1000u}) {
        std::unique_ptr<char[]> bytes(new char[length]);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 131 + 7);
        const CityUint128 h = CityHash128(bytes.get(), length);
        EXPECT_EQ(h, CityHash128(bytes.get(), length)) << length;
        for (const CityUint128& other : seen) EXPECT_NE(h, other) << length;
        seen.push_back(h);
        // The results are discarded; these calls run the 32- and 64-bit variants over the same
        // exactly sized buffers for the sanitizer.
        CityHash32(bytes.get(), length);
        CityHash64(bytes.get(), length);
        if (length > 0) {
            // Flipping the lowest bit of the last byte is the smallest change that must still
            // alter the hash.
            bytes[length - 1] ^= 1;
            EXPECT_NE(h, CityHash128(bytes.get(), length)) << "last byte changed, length " << length;
            // Seed 1 must give a different 64-bit hash from the unseeded call on the same bytes.
            EXPECT_NE(CityHash64(bytes.get(), length), CityHash64WithSeed(bytes.get(), length, 1));
        }
    }
}

TEST(Sha2EngineTest, StartChoosesTheOutputSize) {
    struct Case {
        int size;
        const char* abcDigest;
    };
    const Case cases[] = {
        {256, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {32, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {384, "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
        {64, "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D"
             "4423643CE80E2A9AC94FA54CA49F"},
    };
    for (const Case& c : cases) {
        Sha2Engine engine;
        // Start returns 0 on success and takes a bit count or a byte count: 256 and 32 both give
        // the 32-byte SHA-256 digest, and 64 yields a 64-byte digest (128 hex digits).
        ASSERT_EQ(engine.Start(c.size), 0) << c.size;
        engine.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
        EXPECT_EQ(Hex(engine.Finish()), c.abcDigest) << c.size;
    }
}

TEST(Sha2EngineTest, UnsupportedSizeFailsAndLeavesTheDigestUnderWay) {
    Sha2Engine engine;
    ASSERT_EQ(engine.Start(256), 0);
    engine.Update(reinterpret_cast<const unsigned char*>("a"), 1);
    // Each rejected size returns 1 and leaves the running SHA-256 state alone. The "a" fed before
    // and the "bc" after still finish as the digest of "abc".
    for (int size : {224, 28, 0, -256, 1024}) EXPECT_EQ(engine.Start(size), 1) << size;
    engine.Update(reinterpret_cast<const unsigned char*>("bc"), 2);
    EXPECT_EQ(Hex(engine.Finish()), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(HashTest, DigestHexRoundTrip) {
    const std::string bytes("\x00\xab\x10\xff", 4);
    EXPECT_EQ(DigestToHex(bytes), "00AB10FF");
    EXPECT_EQ(HexToDigest("00ab10FF"), bytes);
    // An odd digit count drops the trailing digit: "ABC" gives the single byte 0xab. Upper and
    // lower case both decode.
    EXPECT_EQ(HexToDigest("ABC"), "\xab");
}

}  // namespace
