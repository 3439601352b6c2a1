/*
 * Checks the codes and names of EncryptionType, the CipherFactory instance kept for each
 * algorithm, and the BlockCipher objects those factories make. Covered are key derivation from a
 * passphrase, the key and unit size of each algorithm, the padded round trip and its refusal of
 * malformed input, and concurrent use of the shared factories. Codes 1, 2 and 3 are the three
 * algorithms; code 0 has a name but no factory.
 */
#include "config/CipherFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config/AesCipher.h"
#include "config/BlowfishCipher.h"
#include "config/EncryptionType.h"
#include "config/Hash.h"
#include "foundation/Exception.h"

namespace {

const unsigned char* In(const std::string& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// FromString matches names exactly: a change of case, a missing hyphen, a trailing space or a
// shortened name all give -1.
TEST(EncryptionTypeTest, NamesAndCodesMapBothWays) {
    const std::pair<int, const char*> known[] = {
        {0, "Unencrypted"}, {1, "AES-128"}, {2, "AES-256"}, {3, "Blowfish-448"}};
    for (const auto& entry : known) {
        EXPECT_EQ(EncryptionType::FromString(entry.second), entry.first);
        EXPECT_EQ(EncryptionType::ToString(entry.first), entry.second);
    }
    for (const char* other : {"aes-128", "", "AES128", "AES-128 ", "Blowfish"}) {
        EXPECT_EQ(EncryptionType::FromString(other), -1) << other;
    }
}

// The codes -1, 4 and 100 have no name, so ToString throws an Exception with code 105 and a fixed
// message.
TEST(EncryptionTypeTest, UnknownCodeHasNoName) {
    for (int code : {-1, 4, 100}) {
        try {
            EncryptionType::ToString(code);
            FAIL() << code;
        } catch (const Exception& e) {
            EXPECT_EQ(e.GetCode(), 105);
            EXPECT_STREQ(e.what(), "EncryptionType::ToString: invalid encryption type specified.");
        }
    }
}

TEST(CipherFactoryTest, OnlyTheThreeAlgorithmsHaveFactories) {
    // Code 0 is a valid encryption type yet has no factory. Like -1 and 4 it raises code 105, and
    // CreateCipher throws for the same codes.
    for (int code : {-1, 0, 4}) {
        try {
            CreateCipherFactory(code);
            FAIL() << code;
        } catch (const Exception& e) {
            EXPECT_EQ(e.GetCode(), 105);
            EXPECT_STREQ(e.what(), "Unsupported encryption algorithm has been requested.");
        }
        EXPECT_THROW(CreateCipher(code, "passphrase"), Exception);
    }
    // One shared instance per algorithm.
    EXPECT_EQ(&CreateCipherFactory(1), &CreateCipherFactory(1));
    EXPECT_NE(&CreateCipherFactory(1), &CreateCipherFactory(2));
}

// Every factory derives the same key from the same passphrase, whatever its algorithm, and repeats
// it exactly. DefaultKey equals the SHA-256 digest of the text "1" as computed by the Hash module.
TEST(CipherFactoryTest, KeysAreTheSha256OfThePassphrase) {
    const std::string abcDigest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    for (int code : {1, 2, 3}) {
        CipherFactory& factory = CreateCipherFactory(code);
        EXPECT_EQ(DigestToHex(factory.DeriveKey("abc")), abcDigest) << code;
        EXPECT_EQ(factory.DeriveKey("abc"), factory.DeriveKey("abc")) << code;
        std::unique_ptr<Hash> sha = CreateHash(kHashSha256);
        EXPECT_EQ(factory.DefaultKey(), HashBytes(*sha, "1")) << code;
    }
}

// The AES-128 cipher uses the first 16 key bytes, the AES-256 cipher all 32.
TEST(CipherFactoryTest, CreateCipherKeysEachAlgorithmAsDocumented) {
    // key is what DeriveKey gives for "abc" in the test above, so CreateCipher(code, "abc") must
    // match a cipher built directly: AES-128 from the first 16 bytes, AES-256 from all 32, and
    // Blowfish from the 32 bytes followed by 24 zero bytes, 56 in all.
    const std::string key = HexToDigest("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    const std::string plain(32, 'p');
    struct Case {
        int code;
        std::unique_ptr<BlockCipher> direct;
    };
    Case cases[3];
    cases[0] = {1, std::unique_ptr<BlockCipher>(new AesCipher(key.substr(0, 16), kAesKey128))};
    cases[1] = {2, std::unique_ptr<BlockCipher>(new AesCipher(key, kAesKey256))};
    cases[2] = {3, std::unique_ptr<BlockCipher>(new BlowfishCipher(key + std::string(24, '\0')))};
    for (Case& c : cases) {
        std::shared_ptr<BlockCipher> made = CreateCipher(c.code, "abc");
        std::string a(32, '\0');
        std::string b(32, '\0');
        made->Encrypt(In(plain), reinterpret_cast<unsigned char*>(&a[0]), plain.size());
        c.direct->Encrypt(In(plain), reinterpret_cast<unsigned char*>(&b[0]), plain.size());
        EXPECT_EQ(a, b) << c.code;
    }
}

TEST(CipherFactoryTest, BlockCountsFollowTheUnitOfEachCipher) {
    struct Case {
        int code;
        std::size_t unit;
        std::size_t countOf17;
    };
    // countOf17 is 17 bytes rounded up to whole units: two units of 16, one of 32, or three of 8.
    const Case cases[] = {{1, 16, 2}, {2, 32, 1}, {3, 8, 3}};
    for (const Case& c : cases) {
        std::shared_ptr<BlockCipher> cipher = CreateCipher(c.code, "key");
        EXPECT_EQ(cipher->PlainBlockSize(), c.unit);
        EXPECT_EQ(cipher->CipherBlockSize(), c.unit);
        EXPECT_EQ(cipher->BlockCount(0), 0u);
        EXPECT_EQ(cipher->BlockCount(17), c.countOf17) << c.code;
        EXPECT_EQ(cipher->CipherBlockCount(17), c.countOf17) << c.code;
        // Seven bytes fill one unit; the plaintext survives the round trip.
        const std::string seven = "7 bytes";
        std::vector<unsigned char> out(c.unit);
        // Seven bytes fill one unit, so Encrypt and Decrypt each return the unit size, not 7.
        EXPECT_EQ(cipher->Encrypt(In(seven), out.data(), seven.size()), c.unit);
        std::vector<unsigned char> back(c.unit);
        EXPECT_EQ(cipher->Decrypt(out.data(), back.data(), out.size()), c.unit);
        EXPECT_EQ(std::string(back.begin(), back.begin() + 7), seven);
    }
}

TEST(BlockCipherTest, PaddedRoundTripGivesBackTheLength) {
    for (int code : {1, 2, 3}) {
        std::shared_ptr<BlockCipher> cipher = CreateCipher(code, "padded");
        for (std::size_t size : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u}) {
            const std::string plain(size, 'x');
            // The buffer holds BlockCount(size + 1) units, which leaves room for at least one byte
            // of padding. Under AES-128, 16 bytes give BlockCount(17) = 2 units, 32 bytes; under
            // Blowfish, 8 bytes give 2 units, 16 bytes. EncryptPadded must fill exactly that.
            std::vector<unsigned char> out(cipher->BlockCount(size + 1) * cipher->PlainBlockSize());
            const std::size_t written = cipher->EncryptPadded(In(plain), out.data(), size);
            ASSERT_EQ(written, out.size());
            std::vector<unsigned char> back(written);
            // DecryptPadded returns the original length, not the number of bytes it deciphered.
            EXPECT_EQ(cipher->DecryptPadded(out.data(), back.data(), written), size) << code << "/" << size;
            EXPECT_EQ(std::string(back.begin(), back.begin() + size), plain);
        }
    }
    // Sixteen bytes under AES-128 take a second unit that ends in 0.
    std::shared_ptr<BlockCipher> aes = CreateCipher(1, "padded");
    const std::string sixteen(16, 's');
    unsigned char out[32];
    EXPECT_EQ(aes->EncryptPadded(In(sixteen), out, 16), 32u);
    unsigned char back[32];
    // DecryptBlocks leaves the padding in place, so the raw last byte of the second unit can be
    // inspected.
    aes->DecryptBlocks(out, back, 2);
    EXPECT_EQ(back[31], 0);
}

// Malformed padded ciphertext fails cleanly instead of giving a length past
// the buffer.
TEST(BlockCipherTest, DecryptPaddedRejectsMalformedInput) {
    std::shared_ptr<BlockCipher> cipher = CreateCipher(1, "padded");
    unsigned char buffer[48] = {};
    unsigned char out[48];
    // A length of zero, or one that is not a whole number of 16-byte units, is refused.
    for (std::size_t size : {0u, 1u, 15u, 17u, 47u}) {
        EXPECT_THROW(cipher->DecryptPadded(buffer, out, size), InvalidArgumentException) << size;
    }
    EXPECT_THROW(cipher->DecryptPadded(nullptr, out, 16), InvalidArgumentException);

    // A last byte beyond the unit, or nonzero filler before it.
    struct Plain {
        unsigned char last;
        unsigned char before;
    };
    // EncryptBlocks adds no padding, so each case enciphers a chosen unit directly, and that unit
    // deciphers to exactly the malformed padding under test.
    for (const Plain& p : {Plain{16, 0}, Plain{200, 0}, Plain{3, 1}}) {
        unsigned char plain[16] = {};
        plain[15] = p.last;
        plain[14] = p.before;
        unsigned char enciphered[16];
        cipher->EncryptBlocks(plain, enciphered, 1);
        EXPECT_THROW(cipher->DecryptPadded(enciphered, out, 16), InvalidArgumentException)
            << int(p.last) << "/" << int(p.before);
    }
}

TEST(BlockCipherTest, DecryptOfAPartialUnitReadsOnlyTheInput) {
    std::shared_ptr<BlockCipher> cipher = CreateCipher(1, "partial");
    // Exactly sized heap buffer: the sanitizer sees any read past it.
    std::unique_ptr<unsigned char[]> in(new unsigned char[5]());
    unsigned char out[16];
    // Five bytes of input still yield one whole 16-byte unit of output, in both directions.
    EXPECT_EQ(cipher->Decrypt(in.get(), out, 5), 16u);
    EXPECT_EQ(cipher->Encrypt(in.get(), out, 5), 16u);
}

// The shared factories and their digest objects are met by several threads
// at once.
TEST(CipherFactoryTest, SharedFactoriesServeThreadsTogether) {
    // All three factories derive the same key from one passphrase, so a single expected key taken
    // from the AES-256 factory serves every code.
    const std::string expected = CreateCipherFactory(2).DeriveKey("shared");
    std::vector<std::thread> threads;
    // Each thread has its own counter, so no two threads write the same slot.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures, &expected] {
            for (int i = 0; i < 200; ++i) {
                // Thread t starts at code 1 + t % 3 and then cycles through the codes, so the
                // threads are spread over all three factories at once.
                const int code = 1 + (t + i) % 3;
                if (CreateCipherFactory(code).DeriveKey("shared") != expected) ++failures[t];
                // The cipher is dropped at once; only concurrent creation is exercised.
                CreateCipher(code, "shared");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace
