/*
 * AES through the nettle library. AesEngine keeps both key schedules for one of three key sizes, a
 * mode (ECB, CBC or one-bit CFB) and a vector, and works on whole 16-byte blocks; PadEncrypt and
 * PadDecrypt build a final partial block on top of BlockEncrypt and BlockDecrypt. Setup must
 * succeed first, because every entry point checks valid_. AesCipher puts two engines, one per
 * direction, both with a zero vector, behind the BlockCipher interface and passes each request as
 * a bit count.
 */
#include "config/AesCipher.h"

#include <nettle/aes.h>

#include <algorithm>
#include <cstring>

namespace {

const std::size_t kAesBlock = 16;

// Key bytes for an index: 0 gives 16, 1 gives 24, 2 gives 32.
std::size_t KeyLength(int keySizeIndex) {
    return 16 + 8 * static_cast<std::size_t>(keySizeIndex);
}

void XorBlock(unsigned char* target, const unsigned char* other) {
    for (std::size_t i = 0; i < kAesBlock; ++i) target[i] ^= other[i];
}

}  // namespace

// Both schedules are kept: CFB1 runs the forward cipher in either direction.
struct AesEngine::Keys {
    aes128_ctx enc128, dec128;
    aes192_ctx enc192, dec192;
    aes256_ctx enc256, dec256;
};

AesEngine::AesEngine() : keys_(new Keys()) {}

// Volatile stores keep the compiler from dropping the clearing as dead writes just before the
// memory is released.
AesEngine::~AesEngine() {
    // Key schedules are secrets: do not leave them in freed memory.
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(keys_.get());
    for (std::size_t i = 0; i < sizeof(Keys); ++i) bytes[i] = 0;
}

// Every argument is checked before any state changes, so a failing call leaves an earlier setup
// and its valid_ flag as they were. Both schedules of the chosen size are filled in either
// direction, because CFB1 decryption needs the encrypting one.
int AesEngine::Setup(int mode, int direction, const unsigned char* key, int keySizeIndex, const unsigned char* iv) {
    if (mode < kAesModeEcb || mode > kAesModeCfb1) return kAesBadMode;
    if (direction != kAesEncrypt && direction != kAesDecrypt) return kAesBadDirection;
    if (keySizeIndex < kAesKey128 || keySizeIndex > kAesKey256) return kAesBadKeySize;
    if (key == nullptr) return kAesNoKey;
    switch (keySizeIndex) {
        case kAesKey128:
            aes128_set_encrypt_key(&keys_->enc128, key);
            aes128_invert_key(&keys_->dec128, &keys_->enc128);
            break;
        case kAesKey192:
            aes192_set_encrypt_key(&keys_->enc192, key);
            aes192_invert_key(&keys_->dec192, &keys_->enc192);
            break;
        default:
            aes256_set_encrypt_key(&keys_->enc256, key);
            aes256_invert_key(&keys_->dec256, &keys_->enc256);
            break;
    }
    mode_ = mode;
    direction_ = direction;
    keySizeIndex_ = keySizeIndex;
    // A null vector gives sixteen zero bytes; otherwise exactly sixteen bytes are read from `iv`.
    if (iv != nullptr) {
        std::memcpy(iv_, iv, sizeof(iv_));
    } else {
        std::memset(iv_, 0, sizeof(iv_));
    }
    valid_ = true;
    return 0;
}

// Gives 10, 12 or 14 rounds for indices 0, 1 and 2.
int AesEngine::Rounds() const {
    return 10 + 2 * keySizeIndex_;
}

void AesEngine::EncryptBlock(const unsigned char* in, unsigned char* out) const {
    switch (keySizeIndex_) {
        case kAesKey128: aes128_encrypt(&keys_->enc128, kAesBlock, out, in); break;
        case kAesKey192: aes192_encrypt(&keys_->enc192, kAesBlock, out, in); break;
        default: aes256_encrypt(&keys_->enc256, kAesBlock, out, in); break;
    }
}

void AesEngine::DecryptBlock(const unsigned char* in, unsigned char* out) const {
    switch (keySizeIndex_) {
        case kAesKey128: aes128_decrypt(&keys_->dec128, kAesBlock, out, in); break;
        case kAesKey192: aes192_decrypt(&keys_->dec192, kAesBlock, out, in); break;
        default: aes256_decrypt(&keys_->dec256, kAesBlock, out, in); break;
    }
}

// One-bit cipher feedback: each bit is XORed with the top bit of the forward
// cipher of the vector, and the ciphertext bit is shifted into the vector.
long AesEngine::Cfb1(const unsigned char* in, long blocks, unsigned char* out, bool encrypt) const {
    // The vector is copied, so the context never advances: each call starts again from the vector
    // given to Setup.
    unsigned char iv[kAesBlock];
    std::memcpy(iv, iv_, sizeof(iv));
    unsigned char stream[kAesBlock];
    for (long b = 0; b < blocks; ++b, in += kAesBlock, out += kAesBlock) {
        unsigned char block[kAesBlock];
        std::memcpy(block, in, kAesBlock);
        // Bits run from the most significant bit of byte 0: k = 9 reads byte 1 with shift 6.
        for (int k = 0; k < 128; ++k) {
            EncryptBlock(iv, stream);
            const int shift = 7 - (k & 7);
            const unsigned inBit = (block[k >> 3] >> shift) & 1u;
            const unsigned outBit = inBit ^ (stream[0] >> 7);
            // The bit fed back is always the ciphertext bit: the output when encrypting and the
            // input when decrypting. This is why both directions use only the forward cipher.
            const unsigned cipherBit = encrypt ? outBit : inBit;
            block[k >> 3] = static_cast<unsigned char>((block[k >> 3] & ~(1u << shift)) | (outBit << shift));
            // Shifts the whole vector left by one bit, carrying each byte's top bit into the byte
            // before it; the new bit enters at the bottom of the last byte.
            for (std::size_t t = 0; t + 1 < kAesBlock; ++t) {
                iv[t] = static_cast<unsigned char>((iv[t] << 1) | (iv[t + 1] >> 7));
            }
            iv[kAesBlock - 1] = static_cast<unsigned char>((iv[kAesBlock - 1] << 1) | cipherBit);
        }
        std::memcpy(out, block, kAesBlock);
    }
    return blocks * 128;
}

long AesEngine::BlockEncrypt(const unsigned char* in, long bits, unsigned char* out) {
    if (!valid_) return kAesNotSetUp;
    if (direction_ == kAesDecrypt) return kAesWrongDirection;
    // Once the state checks pass, null buffers or a non-positive count do nothing and return 0.
    if (in == nullptr || out == nullptr || bits <= 0) return 0;
    // Only whole blocks count: 300 bits gives 2 blocks and a return of 256.
    const long blocks = bits / 128;
    switch (mode_) {
        case kAesModeEcb:
            for (long b = 0; b < blocks; ++b) EncryptBlock(in + b * kAesBlock, out + b * kAesBlock);
            break;
        case kAesModeCbc: {
            unsigned char chain[kAesBlock];
            std::memcpy(chain, iv_, kAesBlock);
            for (long b = 0; b < blocks; ++b) {
                // Each plaintext block is XORed into the chain (first the vector, then the
                // previous ciphertext block) and the result is enciphered. The chain is copied
                // back from `out` after the write, so in-place use works.
                XorBlock(chain, in + b * kAesBlock);
                EncryptBlock(chain, out + b * kAesBlock);
                std::memcpy(chain, out + b * kAesBlock, kAesBlock);
            }
            break;
        }
        default:
            return Cfb1(in, blocks, out, true);
    }
    return blocks * 128;
}

long AesEngine::BlockDecrypt(const unsigned char* in, long bits, unsigned char* out) {
    if (!valid_) return kAesNotSetUp;
    // An encrypting context may decrypt in CFB1, which needs only the forward schedule; ECB and
    // CBC need a decrypting context.
    if (direction_ == kAesEncrypt && mode_ != kAesModeCfb1) return kAesWrongDirection;
    if (in == nullptr || out == nullptr || bits <= 0) return 0;
    const long blocks = bits / 128;
    switch (mode_) {
        case kAesModeEcb:
            for (long b = 0; b < blocks; ++b) DecryptBlock(in + b * kAesBlock, out + b * kAesBlock);
            break;
        case kAesModeCbc: {
            unsigned char chain[kAesBlock];
            unsigned char next[kAesBlock];
            std::memcpy(chain, iv_, kAesBlock);
            for (long b = 0; b < blocks; ++b) {
                std::memcpy(next, in + b * kAesBlock, kAesBlock);  // in and out may be one buffer
                DecryptBlock(next, out + b * kAesBlock);
                XorBlock(out + b * kAesBlock, chain);
                // The saved copy, not `out`, becomes the next chain, because `out` now holds
                // plaintext.
                std::memcpy(chain, next, kAesBlock);
            }
            break;
        }
        default:
            return Cfb1(in, blocks, out, false);
    }
    return blocks * 128;
}

long AesEngine::PadEncrypt(const unsigned char* in, long bytes, unsigned char* out) {
    if (!valid_) return kAesNotSetUp;
    if (direction_ == kAesDecrypt) return kAesWrongDirection;
    if (mode_ != kAesModeEcb && mode_ != kAesModeCbc) return kAesBadMode;
    if (in == nullptr || out == nullptr || bytes <= 0) return 0;
    // For 20 bytes, whole = 1 and rest = 4. The first block goes through BlockEncrypt, the last
    // block is 4 bytes followed by twelve bytes of value 12, and 32 is returned.
    const long whole = bytes / static_cast<long>(kAesBlock);
    const long rest = bytes % static_cast<long>(kAesBlock);
    // With whole = 0, BlockEncrypt gets a non-positive count and returns 0, so only the padded
    // block is written.
    long written = BlockEncrypt(in, whole * 128, out) / 8;
    if (rest == 0) return written;
    unsigned char last[kAesBlock];
    std::memcpy(last, in + whole * kAesBlock, static_cast<std::size_t>(rest));
    std::memset(last + rest, static_cast<int>(kAesBlock - rest), kAesBlock - static_cast<std::size_t>(rest));
    if (mode_ == kAesModeCbc) {
        // Chain from the previous ciphertext block, not from the vector.
        XorBlock(last, whole > 0 ? out + (whole - 1) * kAesBlock : iv_);
    }
    EncryptBlock(last, out + whole * kAesBlock);
    return written + static_cast<long>(kAesBlock);
}

long AesEngine::PadDecrypt(const unsigned char* in, long bytes, unsigned char* out) {
    if (!valid_) return kAesNotSetUp;
    if (direction_ == kAesEncrypt) return kAesWrongDirection;
    if (mode_ != kAesModeEcb && mode_ != kAesModeCbc) return kAesBadMode;
    if (in == nullptr || out == nullptr || bytes <= 0) return 0;
    // No padding is checked or removed; the return value is the full input length.
    if (bytes % static_cast<long>(kAesBlock) != 0) return kAesBadLength;
    return BlockDecrypt(in, bytes * 8, out) / 8;
}

// An out-of-range index sets the unit to 16 bytes, but Setup then fails on both engines, so later
// block calls write nothing while still returning units × 16.
AesCipher::AesCipher(const std::string& key, int keySizeIndex, int mode)
    : unit_(KeyLength(keySizeIndex < kAesKey128 || keySizeIndex > kAesKey256 ? kAesKey128 : keySizeIndex)) {
    // A 10-byte key at index 0 becomes those ten bytes plus six zero bytes; this copy is zeroed
    // once both schedules are built.
    std::string material = key.substr(0, unit_);
    material.resize(unit_, '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(material.data());
    // Both engines take the same key and mode and a zero vector; their result codes are not looked
    // at.
    encryptor_.Setup(mode, kAesEncrypt, bytes, keySizeIndex, nullptr);
    decryptor_.Setup(mode, kAesDecrypt, bytes, keySizeIndex, nullptr);
    std::fill(material.begin(), material.end(), '\0');
}

// The count is units × unit_, whatever BlockEncrypt returns: 2 units at index 0 are 256 bits in
// and 32 bytes returned.
std::size_t AesCipher::EncryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) {
    if (in != nullptr && out != nullptr && units != 0) {
        encryptor_.BlockEncrypt(in, static_cast<long>(units * unit_ * 8), out);
    }
    return units * unit_;
}

std::size_t AesCipher::DecryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) {
    if (in != nullptr && out != nullptr && units != 0) {
        decryptor_.BlockDecrypt(in, static_cast<long>(units * unit_ * 8), out);
    }
    return units * unit_;
}
