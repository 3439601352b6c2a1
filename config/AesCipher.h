#pragma once
// AES (16-byte blocks, 128-, 192- or 256-bit keys) as a block-cipher engine
// with its modes, and the BlockCipher built on it.

#include <cstddef>
#include <memory>
#include <string>

#include "config/BlockCipher.h"

enum AesMode { kAesModeEcb = 0, kAesModeCbc = 1, kAesModeCfb1 = 2 };
enum AesDirection { kAesEncrypt = 0, kAesDecrypt = 1 };
// Key-size index: 0 = 16-byte key, 1 = 24-byte key, 2 = 32-byte key.
enum AesKeySize { kAesKey128 = 0, kAesKey192 = 1, kAesKey256 = 2 };

// Result codes of the engine (a negative number is a failure).
enum AesEngineResult {
    kAesBadMode = -1,
    kAesBadDirection = -2,
    kAesBadKeySize = -3,
    kAesNoKey = -4,
    kAesNotSetUp = -5,
    kAesWrongDirection = -6,
    kAesBadLength = -7,
};

// One AES context: a key schedule for one direction, a mode and an
// initialisation vector. Every call in CBC or CFB1 mode starts from the
// context's vector.
class AesEngine {
public:
    AesEngine();
    ~AesEngine();
    AesEngine(const AesEngine&) = delete;
    AesEngine& operator=(const AesEngine&) = delete;

    // Sets the context up; `key` holds the index's key length, `iv` 16 bytes
    // or null for zero bytes. Returns 0 or a negative AesEngineResult.
    int Setup(int mode, int direction, const unsigned char* key, int keySizeIndex, const unsigned char* iv);

    // Whole 16-byte blocks of `bits` input bits; returns the bits processed.
    // Decryption on an encrypting context works in CFB1 mode only.
    long BlockEncrypt(const unsigned char* in, long bits, unsigned char* out);
    long BlockDecrypt(const unsigned char* in, long bits, unsigned char* out);

    // ECB or CBC over a byte count. Encryption fills a final partial block
    // with bytes holding the number of bytes filled (no block is added to a
    // whole number of blocks); decryption needs whole blocks and removes
    // nothing. Return the bytes written.
    long PadEncrypt(const unsigned char* in, long bytes, unsigned char* out);
    long PadDecrypt(const unsigned char* in, long bytes, unsigned char* out);

    int Rounds() const;

private:
    struct Keys;
    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;
    long Cfb1(const unsigned char* in, long blocks, unsigned char* out, bool encrypt) const;

    bool valid_ = false;
    int mode_ = 0;
    int direction_ = 0;
    int keySizeIndex_ = 0;
    unsigned char iv_[16] = {};
    std::unique_ptr<Keys> keys_;
};

// AES in electronic code book mode, with a unit as long as the key: 16 bytes
// for index 0, 24 for index 1, 32 for index 2. A unit longer than one AES
// block is that many independent blocks.
class AesCipher : public BlockCipher {
public:
    // The key is cut to, or completed with zero bytes to, the unit size.
    AesCipher(const std::string& key, int keySizeIndex, int mode = kAesModeEcb);

    std::size_t PlainBlockSize() const override { return unit_; }
    std::size_t CipherBlockSize() const override { return unit_; }
    std::size_t EncryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) override;
    std::size_t DecryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) override;

private:
    AesEngine encryptor_;
    AesEngine decryptor_;
    std::size_t unit_;
};
