/*
 * Builds block ciphers from an encryption type code and a passphrase. CreateCipher picks one of
 * three process-lifetime factories, the factory turns the passphrase into a key through a SHA-256
 * digest object it creates on first use, and the subclass wraps that key in an AES (ECB) or
 * Blowfish cipher.
 */
#include "config/CipherFactory.h"

#include <algorithm>

#include "config/AesCipher.h"
#include "config/BlowfishCipher.h"
#include "config/EncryptionType.h"
#include "config/Hash.h"
#include "foundation/Exception.h"

CipherFactory::CipherFactory() = default;

CipherFactory::~CipherFactory() = default;

std::string CipherFactory::DefaultKey() {
    return DeriveKey("1");
}

std::string CipherFactory::DeriveKey(const std::string& passphrase) {
    // The lock covers both the lazy creation of hash_ and the hashing itself, because every caller
    // of a shared factory reuses the one digest object.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hash_) hash_ = CreateHash(kHashSha256);
    return HashBytes(*hash_, passphrase);
}

AesCipherFactory::AesCipherFactory(int keySizeIndex) : keySizeIndex_(keySizeIndex) {}

std::unique_ptr<BlockCipher> AesCipherFactory::CreateCipher(const std::string& key) {
    return std::unique_ptr<BlockCipher>(new AesCipher(key, keySizeIndex_, kAesModeEcb));
}

std::unique_ptr<BlockCipher> BlowfishCipherFactory::CreateCipher(const std::string& key) {
    return std::unique_ptr<BlockCipher>(new BlowfishCipher(key));
}

CipherFactory& CreateCipherFactory(int encryptionType) {
    // Function-level statics: made on first use, safely when two threads
    // meet them, and destroyed at exit.
    switch (encryptionType) {
        case EncryptionType::kAes128: {
            static AesCipherFactory aes128(kAesKey128);
            return aes128;
        }
        case EncryptionType::kAes256: {
            static AesCipherFactory aes256(kAesKey256);
            return aes256;
        }
        case EncryptionType::kBlowfish448: {
            static BlowfishCipherFactory blowfish;
            return blowfish;
        }
        default:
            ThrowWithCode(MessageStream(kErrorInvalidArgument) << "Unsupported encryption algorithm has been requested.");
    }
}

// The factory's unique_ptr converts into the returned shared_ptr; the derived key string is
// overwritten with zeros only after CreateCipher has consumed it.
std::shared_ptr<BlockCipher> CreateCipher(int encryptionType, const std::string& passphrase) {
    CipherFactory& factory = CreateCipherFactory(encryptionType);
    std::string key = factory.DeriveKey(passphrase);
    std::shared_ptr<BlockCipher> cipher = factory.CreateCipher(key);
    std::fill(key.begin(), key.end(), '\0');
    return cipher;
}
