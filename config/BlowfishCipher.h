#pragma once
// Blowfish (16 rounds, 8-byte blocks, keys up to 56 bytes) and the
// BlockCipher built on it.
//
// Byte order of a block: the two 4-byte halves are read and written as
// little-endian words. The stored data of the client depends on this; it is
// standard Blowfish applied to the block with each half byte-reversed.

#include <cstddef>
#include <memory>
#include <string>

#include "config/BlockCipher.h"

class BlowfishEngine {
public:
    // Runs the key schedule on the key bytes (1 to 56 of them).
    BlowfishEngine(const unsigned char* key, std::size_t length);
    ~BlowfishEngine();
    BlowfishEngine(const BlowfishEngine&) = delete;
    BlowfishEngine& operator=(const BlowfishEngine&) = delete;

    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;

    // Enciphers ⌈length ÷ 8⌉ blocks, a final partial block completed with
    // zero bytes; `out` holds that many blocks and may be `in`.
    std::size_t Encode(const unsigned char* in, unsigned char* out, std::size_t length) const;
    // Deciphers ⌈length ÷ 8⌉ blocks; `in` must hold them all.
    std::size_t Decode(const unsigned char* in, unsigned char* out, std::size_t length) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class BlowfishCipher : public BlockCipher {
public:
    // The key is cut to, or completed with zero bytes to, 56 bytes.
    explicit BlowfishCipher(const std::string& key);

    std::size_t PlainBlockSize() const override { return 8; }
    std::size_t CipherBlockSize() const override { return 8; }
    std::size_t EncryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) override;
    std::size_t DecryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) override;

private:
    std::unique_ptr<BlowfishEngine> engine_;
};
