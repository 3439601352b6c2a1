/*
 * Checks ValueEncryptor's value encryption and password derivation. Encrypt appends a marker to
 * the value, pads it with zero bytes to whole 16-byte blocks, enciphers it with AES-128 and writes
 * upper-case hex. Decrypt gives the value back with its flag set, and returns text that does not
 * decode to whole blocks holding the marker unchanged, with the flag cleared. The key comes from a
 * passphrase environment setting and can be replaced with SetCipher. SaltedHash digests the text
 * followed by a salt from another setting, and DerivePassword turns the end of that digest into
 * hex, inserting what a policy text asks for.
 */
#include "config/ValueEncryptor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "config/AesCipher.h"
#include "config/Hash.h"
#include "testsupport/ScopedEnv.h"

namespace {

using testsupport::ScopedEnv;

// Casts through unsigned char because std::tolower is undefined for negative values other than
// EOF; used to show that Decrypt accepts lower-case hex.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts only the digits and capital A to F; an empty string passes.
bool IsUpperHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

TEST(ValueEncryptorTest, EncryptedTextIsUpperHexOfWholeBlocks) {
    // Each pair is a value length and the expected hex length. With the 7-byte marker and zero
    // padding to 16-byte blocks, 9 + 7 = 16 fills one block (32 digits), 10 + 7 = 17 needs two
    // (64) and 26 + 7 = 33 needs three (96); an empty value still gives one block.
    const std::pair<std::size_t, std::size_t> lengths[] = {{0, 32}, {1, 32}, {9, 32}, {10, 64}, {25, 64}, {26, 96}};
    for (const auto& entry : lengths) {
        ValueEncryptor encryptor;
        const std::string encrypted = encryptor.Encrypt(std::string(entry.first, 'v'));
        EXPECT_EQ(encrypted.size(), entry.second) << entry.first;
        EXPECT_TRUE(IsUpperHex(encrypted)) << encrypted;
    }
}

TEST(ValueEncryptorTest, DecryptionGivesBackTheValueAndSetsTheFlag) {
    // The values include a NUL and a 0xff byte, text of several blocks, a prefix of the marker and
    // a word that matches it except in case; none may be taken for the marker.
    const std::string values[] = {"", "user", "p@ss word", std::string("bin\0ary\xff", 8), std::string(100, 'x'),
                                  "TwIsTe", "twister"};
    for (const std::string& value : values) {
        const std::string encrypted = ValueEncryptor().Encrypt(value);
        // Hex is read without regard to case, so the lower-cased ciphertext must decrypt too.
        for (const std::string& form : {encrypted, Lower(encrypted)}) {
            bool decrypted = false;
            EXPECT_EQ(ValueEncryptor().Decrypt(form, &decrypted), value);
            EXPECT_TRUE(decrypted) << form;
        }
        EXPECT_EQ(ValueEncryptor().Decrypt(encrypted), value);  // no flag asked for
    }
}

TEST(ValueEncryptorTest, ValueHoldingTheMarkerIsCutBeforeIt) {
    ValueEncryptor encryptor;
    // Decryption keeps what comes before the first marker, so the part after a marker inside the
    // value is lost.
    const std::string encrypted = encryptor.Encrypt("before" + ValueMarker() + "after");
    bool decrypted = false;
    EXPECT_EQ(encryptor.Decrypt(encrypted, &decrypted), "before");
    EXPECT_TRUE(decrypted);
    EXPECT_EQ(ValueMarker(), "TwIsTeR");
}

// A person's plain text, or ciphertext that cannot be ours, comes back as it
// is with the flag cleared; a text of no whole byte reads as empty.
TEST(ValueEncryptorTest, TextThatIsNotOurCiphertextIsPlain) {
    const std::string encrypted = ValueEncryptor().Encrypt("secret");
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"A", ""},
        {"abcdef", "abcdef"},
        {"plain value", "plain value"},
        {encrypted + "0", encrypted + "0"},               // odd length, though the digits before decipher
        {encrypted + "00", encrypted + "00"},             // 17 bytes
        {encrypted.substr(0, 30), encrypted.substr(0, 30)},  // 15 bytes
        {std::string(32, '0'), std::string(32, '0')},      // whole block, no marker
        {std::string(32, 'Z'), std::string(32, 'Z')},      // not hexadecimal, decodes to a block
    };
    for (const Case& c : cases) {
        // Starting at true shows that Decrypt clears the flag rather than leaving it as it was.
        bool decrypted = true;
        EXPECT_EQ(ValueEncryptor().Decrypt(c.text, &decrypted), c.expected) << c.text;
        EXPECT_FALSE(decrypted) << c.text;
    }
}

// The key is the SHA-256 of the passphrase codes laid out as 12 little-endian
// doubles (digest computed independently); text enciphered under other codes
// reads as plain text.
TEST(ValueEncryptorTest, PassphraseComesFromTheSettingAsDoubles) {
    // Made before the passphrase setting is changed, so it is enciphered under the default
    // passphrase.
    std::string underDefault = ValueEncryptor().Encrypt("value");
    ScopedEnv passphrase("TAMBERLO_VALUE_PASSPHRASE", "ABCDEFGHIJKL");
    const std::string key = HexToDigest("8D59640DD1D5390A010FC7309AF20F259239FBB978648E41C00E9879B994D4C6");
    // Only the first 16 bytes of the 32-byte digest form the AES-128 key.
    AesCipher expected(key.substr(0, 16), kAesKey128);
    // 5 value bytes, 7 marker bytes and 4 zero bytes fill exactly one 16-byte block.
    const std::string plain = std::string("value") + "TwIsTeR" + std::string(4, '\0');
    unsigned char out[16];
    expected.EncryptBlocks(reinterpret_cast<const unsigned char*>(plain.data()), out, 1);

    EXPECT_EQ(ValueEncryptor().Encrypt("value"), DigestToHex(std::string(out, out + 16)));
    bool decrypted = true;
    EXPECT_EQ(ValueEncryptor().Decrypt(underDefault, &decrypted), underDefault);
    EXPECT_FALSE(decrypted);
}

TEST(ValueEncryptorTest, SetCipherReplacesTheCipher) {
    ValueEncryptor encryptor;
    // A cipher keyed with sixteen 'k' bytes replaces the default one in this encryptor; a new
    // encryptor still uses the default.
    encryptor.SetCipher(std::make_shared<AesCipher>(std::string(16, 'k'), kAesKey128));
    const std::string encrypted = encryptor.Encrypt("value");
    bool decrypted = true;
    // The default cipher cannot find the marker in this text, so it comes back unchanged.
    EXPECT_EQ(ValueEncryptor().Decrypt(encrypted, &decrypted), encrypted);
    EXPECT_FALSE(decrypted);
    EXPECT_EQ(encryptor.Decrypt(encrypted, &decrypted), "value");
    EXPECT_TRUE(decrypted);
}

// The salt is the 18 codes laid out as little-endian doubles.
TEST(ValueEncryptorTest, SaltedHashDigestsTheTextAndTheSalt) {
    ScopedEnv salt("TAMBERLO_VALUE_SALT", "ABCDEFGHIJKLMNOPQR");
    const std::string saltBytes = HexToDigest(
        "000000000040504000000000008050400000000000C050400000000000005140000000000040514000000000008051400000000000"
        "C051400000000000005240000000000040524000000000008052400000000000C052400000000000005340000000000040534000"
        "000000008053400000000000C05340000000000000544000000000004054400000000000805440");
    // 18 codes of 8 bytes each make 144 bytes.
    ASSERT_EQ(saltBytes.size(), 144u);
    std::unique_ptr<Hash> haval = CreateHash(kHashHaval256Pass5);
    ValueEncryptor encryptor;
    // The salt follows the text in the hashed bytes.
    EXPECT_EQ(encryptor.SaltedHash("text"), HashBytes(*haval, "text" + saltBytes));
    EXPECT_EQ(encryptor.SaltedHash("text"), HashBytes(*haval, "text" + saltBytes));  // hash object reused
}

// Junk of every kind is read without a crash or a read out of bounds.
TEST(ValueEncryptorTest, DecryptSurvivesJunk) {
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 99 bytes, so both partial and whole blocks occur.
        std::string junk(random() % 100, '\0');
        for (char& c : junk) c = static_cast<char>(random() % 256);
        // Even iterations use only hex digits of both cases, so the text gets through hex decoding
        // to deciphering; odd iterations stay arbitrary bytes.
        if (i % 2 == 0) {
            for (char& c : junk) c = "0123456789ABCDEFabcdef"[static_cast<unsigned char>(c) % 22];
        }
        bool decrypted = false;
        const std::string result = ValueEncryptor().Decrypt(junk, &decrypted);
        // Texts of 0 or 1 characters are left out because a lone digit reads as empty, and results
        // flagged as decrypted are not compared.
        if (!decrypted && junk.size() > 1) {
            EXPECT_EQ(result, junk);
        }
    }
}

TEST(ValueEncryptorTest, DerivedPasswordIsStableHexOfTheSaltedHash) {
    ValueEncryptor encryptor;
    const std::string password = encryptor.DerivePassword("secret", "");
    // 20 hex digits are 10 digest bytes.
    ASSERT_EQ(password.size(), 20u);
    EXPECT_TRUE(IsUpperHex(password));
    EXPECT_EQ(ValueEncryptor().DerivePassword("secret", ""), password);
    EXPECT_NE(ValueEncryptor().DerivePassword("secret2", ""), password);
    // The digits of the digest's bytes from the last one down.
    const std::string digest = ValueEncryptor().SaltedHash("secret");
    std::string reversed;
    // i runs from the last index down to 22; for the 32-byte HAVAL-256 digest that is bytes 31 to
    // 22, ten bytes and twenty digits.
    for (std::size_t i = digest.size(); i-- > 22;) reversed += DigestToHex(digest.substr(i, 1));
    EXPECT_EQ(password, reversed);
}

TEST(ValueEncryptorTest, DerivedPasswordMeetsThePolicyTheSameWayEveryTime) {
    const std::string plain = ValueEncryptor().DerivePassword("secret", "");
    // The policy "a-z:1" makes the password one character longer, with exactly one lower-case
    // letter in it.
    const std::string withLetter = ValueEncryptor().DerivePassword("secret", "a-z:1");
    ASSERT_EQ(withLetter.size(), 21u);
    int lower = 0;
    for (char c : withLetter) lower += (c >= 'a' && c <= 'z') ? 1 : 0;
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(ValueEncryptor().DerivePassword("secret", "a-z:1"), withLetter);
    // Removing the inserted letter gives back the password without policy.
    std::string stripped;
    // The plain password is upper-case hex, so any lower-case letter here is the one the policy
    // inserted.
    for (char c : withLetter) {
        if (!(c >= 'a' && c <= 'z')) stripped += c;
    }
    EXPECT_EQ(stripped, plain);
}

}  // namespace
