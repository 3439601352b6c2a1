#pragma once
// A block cipher working on whole units, with whole-buffer helpers around it.
// There is no chaining between units (electronic code book).

#include <cstddef>

class BlockCipher {
public:
    virtual ~BlockCipher();

    // Bytes per unit on the plaintext and on the ciphertext side.
    virtual std::size_t PlainBlockSize() const = 0;
    virtual std::size_t CipherBlockSize() const = 0;

    // Enciphers or deciphers `units` whole units. Given a null pointer they
    // write nothing; they return units × unit size either way.
    virtual std::size_t EncryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) = 0;
    virtual std::size_t DecryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) = 0;

    // ⌈size ÷ PlainBlockSize⌉ and ⌈size ÷ CipherBlockSize⌉.
    std::size_t BlockCount(std::size_t size) const;
    std::size_t CipherBlockCount(std::size_t size) const;

    // Enciphers the `size` bytes at `in`, the last unit completed with zero
    // bytes; `out` holds BlockCount(size) units. Returns the bytes written.
    std::size_t Encrypt(const unsigned char* in, unsigned char* out, std::size_t size);
    // Deciphers CipherBlockCount(size) units of `in` (which must hold them
    // all) into `out`; nothing is removed. Returns the bytes written.
    std::size_t Decrypt(const unsigned char* in, unsigned char* out, std::size_t size);

    // Enciphers the bytes followed by zero bytes and, as the very last byte
    // of BlockCount(size + 1) units, the value size mod PlainBlockSize.
    std::size_t EncryptPadded(const unsigned char* in, unsigned char* out, std::size_t size);
    // Deciphers what EncryptPadded wrote and returns the plaintext length.
    // Throws InvalidArgumentException when the size is not a positive
    // multiple of the unit or the padding does not read back consistently.
    std::size_t DecryptPadded(const unsigned char* in, unsigned char* out, std::size_t size);
};
