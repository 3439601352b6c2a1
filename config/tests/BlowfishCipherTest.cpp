#include "config/BlowfishCipher.h"

#include <gtest/gtest.h>
#include <nettle/blowfish.h>

#include <algorithm>
#include <string>

#include "config/Hash.h"

namespace {

const unsigned char* In(const std::string& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Each 4-byte half reversed: between our byte order and the standard one.
std::string SwapHalves(const std::string& block) {
    std::string out = block;
    for (std::size_t half = 0; half < out.size(); half += 4) std::reverse(out.begin() + half, out.begin() + half + 4);
    return out;
}

std::string Encipher(BlowfishEngine& engine, const std::string& plain) {
    std::string out(plain.size(), '\0');
    engine.Encode(In(plain), reinterpret_cast<unsigned char*>(&out[0]), plain.size());
    return out;
}

// Published vectors of standard Blowfish (big-endian halves); ours give the
// same once each half of input and output is byte-reversed.
TEST(BlowfishCipherTest, EqualsStandardBlowfishWithReversedHalves) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    };
    for (const Case& c : cases) {
        const std::string key = HexToDigest(c.key);
        BlowfishEngine engine(In(key), key.size());
        const std::string ours = Encipher(engine, SwapHalves(HexToDigest(c.plain)));
        EXPECT_EQ(DigestToHex(SwapHalves(ours)), c.cipher) << c.key;
    }
}

// The cipher keys with 56 bytes: a 32-byte key text is followed by 24 zero
// bytes. Checked against the library's standard Blowfish.
TEST(BlowfishCipherTest, KeyIsCompletedTo448BitsAndBlocksAreIndependent) {
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(i * 7 + 1);
    BlowfishCipher cipher(key);
    EXPECT_EQ(cipher.PlainBlockSize(), 8u);
    EXPECT_EQ(cipher.CipherBlockSize(), 8u);

    const std::string plain = "ABCDEFGHABCDEFGHxyz";  // two equal blocks and a partial one
    std::string out(24, '\0');
    EXPECT_EQ(cipher.Encrypt(In(plain), reinterpret_cast<unsigned char*>(&out[0]), plain.size()), 24u);
    EXPECT_EQ(out.substr(0, 8), out.substr(8, 8));

    blowfish_ctx reference;
    const std::string fullKey = key + std::string(24, '\0');
    blowfish_set_key(&reference, fullKey.size(), In(fullKey));
    std::string padded = plain + std::string(5, '\0');
    for (std::size_t at = 0; at < padded.size(); at += 8) {
        std::string block = SwapHalves(padded.substr(at, 8));
        blowfish_encrypt(&reference, 8, reinterpret_cast<unsigned char*>(&block[0]), In(block));
        EXPECT_EQ(DigestToHex(SwapHalves(block)), DigestToHex(out.substr(at, 8))) << "block at " << at;
    }

    std::string back(24, '\0');
    EXPECT_EQ(cipher.Decrypt(In(out), reinterpret_cast<unsigned char*>(&back[0]), out.size()), 24u);
    EXPECT_EQ(back, padded);
}

TEST(BlowfishCipherTest, EngineEncodesInPlaceAndCompletesAPartialBlock) {
    const std::string key = "an eight";
    BlowfishEngine engine(In(key), key.size());
    std::string buffer = "twelve bytes";
    buffer.resize(16, 'X');  // room for two blocks; the filler must not matter
    const std::string expected = Encipher(engine, std::string("twelve bytes") + std::string(4, '\0'));
    auto* data = reinterpret_cast<unsigned char*>(&buffer[0]);
    EXPECT_EQ(engine.Encode(data, data, 12), 16u);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(engine.Decode(data, data, 16), 16u);
    EXPECT_EQ(buffer, std::string("twelve bytes") + std::string(4, '\0'));
}

}  // namespace
