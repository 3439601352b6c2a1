#pragma once
// Turns an encryption algorithm and a passphrase into a ready block cipher.
// There are three shared factories (AES-128, AES-256, Blowfish-448), made on
// first use and kept until the process ends; callers never own them.

#include <memory>
#include <mutex>
#include <string>

#include "config/BlockCipher.h"

class Hash;

class CipherFactory {
public:
    // DeriveKey of the one-character text "1".
    virtual std::string DefaultKey();
    // The 32-byte SHA-256 digest of the passphrase's bytes.
    virtual std::string DeriveKey(const std::string& passphrase);
    // A new cipher under the key, owned by the caller.
    virtual std::unique_ptr<BlockCipher> CreateCipher(const std::string& key) = 0;
    virtual ~CipherFactory();

protected:
    CipherFactory();

private:
    // The digest object is made on the first derivation and kept; the lock
    // lets threads that share the factory derive keys at the same time.
    std::mutex mutex_;
    std::unique_ptr<Hash> hash_;
};

// AES in electronic code book mode; the key is cut to, or completed with
// zero bytes to, 16 bytes (key-size index 0) or 32 bytes (index 2).
class AesCipherFactory : public CipherFactory {
public:
    explicit AesCipherFactory(int keySizeIndex);
    std::unique_ptr<BlockCipher> CreateCipher(const std::string& key) override;

private:
    int keySizeIndex_;
};

// Blowfish with a 56-byte (448-bit) key, cut or completed with zero bytes.
class BlowfishCipherFactory : public CipherFactory {
public:
    std::unique_ptr<BlockCipher> CreateCipher(const std::string& key) override;
};

// The shared factory of an EncryptionType code 1, 2 or 3; any other code
// throws Exception 105 "Unsupported encryption algorithm has been requested.".
CipherFactory& CreateCipherFactory(int encryptionType);

// A new cipher of the algorithm keyed with DeriveKey(passphrase).
std::shared_ptr<BlockCipher> CreateCipher(int encryptionType, const std::string& passphrase);
