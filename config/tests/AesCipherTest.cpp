/*
 * Checks AesCipher, the BlockCipher that enciphers whole units with AES, and AesEngine, the
 * lower-level engine that is set up once for a mode and a direction. Both are tested against
 * published vectors and against each other. Engine block calls count lengths in bits and return
 * the bits done or an error code, while pad calls count bytes. The tests also pin key completion,
 * counting with null buffers, the error codes and the padding layout.
 */
#include "config/AesCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Hash.h"

namespace {

std::string Bytes(const std::string& hex) {
    return HexToDigest(hex);
}

const unsigned char* In(const std::string& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Sizes the output as whole units: 16 bytes under AES-128 is one 16-byte unit, and 17 bytes would
// be two units, 32 bytes.
std::string EncryptWith(BlockCipher& cipher, const std::string& plain) {
    std::vector<unsigned char> out(cipher.BlockCount(plain.size()) * cipher.PlainBlockSize());
    cipher.Encrypt(In(plain), out.data(), plain.size());
    return std::string(out.begin(), out.end());
}

const std::string kFipsPlain = "00112233445566778899AABBCCDDEEFF";

// FIPS-197 appendix C, each key size through the engine, and the two key
// sizes that the cipher offers.
TEST(AesCipherTest, MatchesFips197Vectors) {
    struct Case {
        int index;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {kAesKey128, "00CF3BA3E3CC6CC2887CA4115725F521", "69AB6CAA16042C634139F9256B9CD6D8"},
        {kAesKey192, "00A5C20211FF2E81DCC2DF62AD19189258B82B388B741718", "DD9A5D506806ABE4A3A8DA663FCAD2FE"},
        {kAesKey256, "00067880F5E256C7C47EEF1BB4E86325E82DCEBCDFAD870F21490F3DAED05397",
         "8EA2B7CA516745BFEAFC49904B496089"},
    };
    for (const Case& c : cases) {
        const std::string key = Bytes(c.key);
        const std::string plain = Bytes(kFipsPlain);
        // Two engines are needed because one engine serves one direction: BlockDecrypt on an
        // encrypting engine gives kAesWrongDirection, as a later test shows.
        AesEngine encryptor;
        AesEngine decryptor;
        ASSERT_EQ(encryptor.Setup(kAesModeEcb, kAesEncrypt, In(key), c.index, nullptr), 0);
        ASSERT_EQ(decryptor.Setup(kAesModeEcb, kAesDecrypt, In(key), c.index, nullptr), 0);
        // AES runs 10, 12 and 14 rounds for 128, 192 and 256 bits, so this check holds only if the
        // three key-size constants are 0, 1 and 2.
        EXPECT_EQ(encryptor.Rounds(), 10 + 2 * c.index);
        unsigned char out[16];
        // 128 bits is one 16-byte block, and the call returns the number of bits it enciphered.
        ASSERT_EQ(encryptor.BlockEncrypt(In(plain), 128, out), 128);
        EXPECT_EQ(DigestToHex(std::string(out, out + 16)), c.cipher);
        unsigned char back[16];
        ASSERT_EQ(decryptor.BlockDecrypt(out, 128, back), 128);
        EXPECT_EQ(std::string(back, back + 16), plain);
    }

    // The wrapper, given the same 16-byte key, must give the engine's first result; this ties
    // AesCipher to AesEngine.
    AesCipher aes128(Bytes(cases[0].key), kAesKey128);
    EXPECT_EQ(DigestToHex(EncryptWith(aes128, Bytes(kFipsPlain))), cases[0].cipher);
}

// A 32-byte unit is two independent AES-256 blocks: equal plaintext blocks
// give equal ciphertext blocks, and decryption inverts it.
TEST(AesCipherTest, Aes256UnitIsTwoIndependentBlocks) {
    // Under AES-256 a unit is 32 bytes, two AES blocks. A count of 2 units therefore covers 64
    // bytes, four copies of the vector plaintext, and every 16-byte block must equal the
    // single-block vector, which holds only when blocks are not chained.
    AesCipher cipher(Bytes("00067880F5E256C7C47EEF1BB4E86325E82DCEBCDFAD870F21490F3DAED05397"), kAesKey256);
    ASSERT_EQ(cipher.PlainBlockSize(), 32u);
    std::string plain;
    for (int i = 0; i < 4; ++i) plain += Bytes(kFipsPlain);
    std::vector<unsigned char> out(64);
    EXPECT_EQ(cipher.EncryptBlocks(In(plain), out.data(), 2), 64u);
    for (int block = 0; block < 4; ++block) {
        EXPECT_EQ(DigestToHex(std::string(out.begin() + 16 * block, out.begin() + 16 * block + 16)),
                  "8EA2B7CA516745BFEAFC49904B496089");
    }
    std::vector<unsigned char> back(64);
    EXPECT_EQ(cipher.DecryptBlocks(out.data(), back.data(), 2), 64u);
    EXPECT_EQ(std::string(back.begin(), back.end()), plain);
}

// A 5-byte key and a 16-byte key of the same 5 bytes plus 11 zeros must encipher alike. So must a
// longer key whose first 16 bytes match, so keys are zero-filled or cut to 16 bytes.
TEST(AesCipherTest, ShortKeyIsCompletedWithZeroBytes) {
    AesCipher shortKey(std::string("\x01\x02\x03\x04\x05", 5), kAesKey128);
    AesCipher fullKey(std::string("\x01\x02\x03\x04\x05", 5) + std::string(11, '\0'), kAesKey128);
    AesCipher longKey(std::string("\x01\x02\x03\x04\x05", 5) + std::string(11, '\0') + "ignored", kAesKey128);
    const std::string plain = "sixteen bytes!!!";
    EXPECT_EQ(EncryptWith(shortKey, plain), EncryptWith(fullKey, plain));
    EXPECT_EQ(EncryptWith(longKey, plain), EncryptWith(fullKey, plain));
}

TEST(AesCipherTest, NullBuffersWriteNothingButCountTheUnits) {
    AesCipher cipher(std::string(16, 'k'), kAesKey128);
    unsigned char out[16] = {};
    // A null input still reports 1 unit, 16 bytes, and a null output reports 3 units, 48 bytes,
    // while out, zeroed beforehand, stays all zero.
    EXPECT_EQ(cipher.EncryptBlocks(nullptr, out, 1), 16u);
    EXPECT_EQ(cipher.DecryptBlocks(out, nullptr, 3), 48u);
    EXPECT_EQ(std::string(out, out + 16), std::string(16, '\0'));
}

TEST(AesEngineTest, SetupAndCallsReportTheirErrorCodes) {
    const std::string key(32, 'k');
    AesEngine engine;
    // Each call has exactly one bad argument, so each error code is tied to a single check.
    EXPECT_EQ(engine.Setup(3, kAesEncrypt, In(key), kAesKey128, nullptr), kAesBadMode);
    EXPECT_EQ(engine.Setup(kAesModeEcb, 2, In(key), kAesKey128, nullptr), kAesBadDirection);
    EXPECT_EQ(engine.Setup(kAesModeEcb, kAesEncrypt, In(key), 3, nullptr), kAesBadKeySize);
    EXPECT_EQ(engine.Setup(kAesModeEcb, kAesEncrypt, nullptr, kAesKey128, nullptr), kAesNoKey);

    unsigned char block[32] = {};
    // Every Setup above failed, so the engine is not yet set up.
    EXPECT_EQ(engine.BlockEncrypt(block, 128, block), kAesNotSetUp);

    ASSERT_EQ(engine.Setup(kAesModeEcb, kAesEncrypt, In(key), kAesKey128, nullptr), 0);
    // A zero length or a null input returns 0, and 200 bits round down to the one whole block of
    // 128.
    EXPECT_EQ(engine.BlockEncrypt(block, 0, block), 0);
    EXPECT_EQ(engine.BlockEncrypt(nullptr, 128, block), 0);
    EXPECT_EQ(engine.BlockEncrypt(block, 200, block), 128);  // whole blocks only
    EXPECT_EQ(engine.BlockDecrypt(block, 128, block), kAesWrongDirection);

    AesEngine decryptor;
    ASSERT_EQ(decryptor.Setup(kAesModeCbc, kAesDecrypt, In(key), kAesKey128, nullptr), 0);
    EXPECT_EQ(decryptor.BlockEncrypt(block, 128, block), kAesWrongDirection);
    // PadDecrypt counts bytes, and 17 is not a whole number of 16-byte blocks.
    EXPECT_EQ(decryptor.PadDecrypt(block, 17, block), kAesBadLength);

    AesEngine cfb;
    ASSERT_EQ(cfb.Setup(kAesModeCfb1, kAesEncrypt, In(key), kAesKey128, nullptr), 0);
    // CFB1 refuses padding as a bad mode, while ECB and CBC accept it in the next test.
    EXPECT_EQ(cfb.PadEncrypt(block, 16, block), kAesBadMode);
}

// NIST SP 800-38A F.2.1 (CBC) and F.3.1 (CFB1, first 16 bits).
TEST(AesEngineTest, ChainingModesMatchNistVectors) {
    const std::string key = Bytes("2B7E151628AED2A6ABF7158809CF4F3C");
    const std::string iv = Bytes("00CF3BA3E3CC6CC2887CA4115725F521");
    const std::string plain = Bytes("6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51");

    AesEngine cbc;
    ASSERT_EQ(cbc.Setup(kAesModeCbc, kAesEncrypt, In(key), kAesKey128, In(iv)), 0);
    unsigned char out[32];
    ASSERT_EQ(cbc.BlockEncrypt(In(plain), 256, out), 256);
    EXPECT_EQ(DigestToHex(std::string(out, out + 32)),
              "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2");
    AesEngine cbcBack;
    ASSERT_EQ(cbcBack.Setup(kAesModeCbc, kAesDecrypt, In(key), kAesKey128, In(iv)), 0);
    unsigned char back[32];
    ASSERT_EQ(cbcBack.BlockDecrypt(out, 256, back), 256);
    EXPECT_EQ(std::string(back, back + 32), plain);

    AesEngine cfb;
    ASSERT_EQ(cfb.Setup(kAesModeCfb1, kAesEncrypt, In(key), kAesKey128, In(iv)), 0);
    ASSERT_EQ(cfb.BlockEncrypt(In(plain), 128, out), 128);
    // Only the first 2 output bytes are compared, the 16 bits the vector covers.
    EXPECT_EQ(DigestToHex(std::string(out, out + 2)), "68B3");
    // CFB1 deciphers on the encrypting context.
    ASSERT_EQ(cfb.BlockDecrypt(out, 128, back), 128);
    EXPECT_EQ(std::string(back, back + 16), plain.substr(0, 16));
}

TEST(AesEngineTest, PaddedEncryptionFillsOnlyAPartialBlock) {
    const std::string key(16, 'k');
    for (int mode : {kAesModeEcb, kAesModeCbc}) {
        AesEngine encryptor;
        AesEngine decryptor;
        ASSERT_EQ(encryptor.Setup(mode, kAesEncrypt, In(key), kAesKey128, nullptr), 0);
        ASSERT_EQ(decryptor.Setup(mode, kAesDecrypt, In(key), kAesKey128, nullptr), 0);
        for (long length : {5L, 16L, 21L, 32L}) {
            const std::string plain(static_cast<std::size_t>(length), 'p');
            unsigned char out[48];
            const long written = encryptor.PadEncrypt(In(plain), length, out);
            // The output rounds up to whole blocks, with no extra block for full input: 5 gives
            // 16, 16 gives 16, 21 gives 32 and 32 gives 32.
            EXPECT_EQ(written, (length + 15) / 16 * 16) << "mode " << mode << ", length " << length;
            unsigned char back[48];
            ASSERT_EQ(decryptor.PadDecrypt(out, written, back), written);
            EXPECT_EQ(std::string(back, back + length), plain);
            // Each filler byte holds the filler count: 5 bytes of plain text give 11 bytes of
            // value 11.
            for (long i = length; i < written; ++i) EXPECT_EQ(back[i], written - length);
        }
    }
}

}  // namespace
