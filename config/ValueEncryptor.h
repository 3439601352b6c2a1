#pragma once
// Enciphers setting values into upper-case hexadecimal text and back.
//
// A value is stored as the hexadecimal AES-128 ciphertext (electronic code
// book, whole 16-byte blocks) of its bytes followed by a fixed marker. On
// reading, a text that does not decipher to something holding the marker is
// taken to be plain text that a person wrote, and is returned unchanged.
//
// Callers make one ValueEncryptor per value; an object belongs to the thread
// that made it.

#include <memory>
#include <string>

class BlockCipher;
class Hash;

class ValueEncryptor {
public:
    ValueEncryptor();
    ~ValueEncryptor();
    ValueEncryptor(const ValueEncryptor&) = delete;
    ValueEncryptor& operator=(const ValueEncryptor&) = delete;

    // 32 × ⌈(length + 7) ÷ 16⌉ characters of 0-9 and A-F.
    std::string Encrypt(const std::string& value);

    // The value that `text` enciphers, with *decrypted set to true; or, when
    // `text` is not such a ciphertext, `text` itself with *decrypted false.
    // A text with an odd number of digits is plain text; one that decodes to
    // no byte at all (empty, or a single character) reads as the empty text.
    std::string Decrypt(const std::string& text, bool* decrypted = nullptr);

    // A 20-character password derived from `text`, made to meet `policy`
    // (see PasswordRules) when the policy is not empty.
    std::string DerivePassword(const std::string& text, const std::string& policy);

    // The 32-byte HAVAL-256/5 digest of `text` followed by the salt.
    std::string SaltedHash(const std::string& text);

    // Replaces the cipher used by Encrypt and Decrypt.
    void SetCipher(std::shared_ptr<BlockCipher> cipher);

private:
    BlockCipher& Cipher();

    std::shared_ptr<BlockCipher> cipher_;
    std::unique_ptr<Hash> hash_;
    std::string salt_;
};

// The marker appended to every value before it is enciphered.
const std::string& ValueMarker();
