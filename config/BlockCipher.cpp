#include "config/BlockCipher.h"

#include <cstring>
#include <vector>

#include "foundation/Exception.h"

BlockCipher::~BlockCipher() = default;

std::size_t BlockCipher::BlockCount(std::size_t size) const {
    const std::size_t unit = PlainBlockSize();
    return (size + unit - 1) / unit;
}

std::size_t BlockCipher::CipherBlockCount(std::size_t size) const {
    const std::size_t unit = CipherBlockSize();
    return (size + unit - 1) / unit;
}

std::size_t BlockCipher::Encrypt(const unsigned char* in, unsigned char* out, std::size_t size) {
    const std::size_t units = BlockCount(size);
    if (in == nullptr || out == nullptr) return EncryptBlocks(nullptr, nullptr, units);
    // The last unit is completed with zero bytes in a buffer of our own, so
    // that nothing past the caller's input is read.
    std::vector<unsigned char> buffer(units * PlainBlockSize(), 0);
    if (size != 0) std::memcpy(buffer.data(), in, size);
    return EncryptBlocks(buffer.data(), out, units);
}

std::size_t BlockCipher::Decrypt(const unsigned char* in, unsigned char* out, std::size_t size) {
    const std::size_t units = CipherBlockCount(size);
    if (in == nullptr || out == nullptr) return DecryptBlocks(nullptr, nullptr, units);
    // A ciphertext that ends inside a unit is completed with zero bytes
    // rather than read past its end.
    std::vector<unsigned char> buffer(units * CipherBlockSize(), 0);
    if (size != 0) std::memcpy(buffer.data(), in, size);
    return DecryptBlocks(buffer.data(), out, units);
}

std::size_t BlockCipher::EncryptPadded(const unsigned char* in, unsigned char* out, std::size_t size) {
    const std::size_t unit = PlainBlockSize();
    const std::size_t units = BlockCount(size + 1);
    std::vector<unsigned char> buffer(units * unit, 0);
    if (size != 0 && in != nullptr) std::memcpy(buffer.data(), in, size);
    buffer.back() = static_cast<unsigned char>(size % unit);
    return EncryptBlocks(buffer.data(), out, units);
}

std::size_t BlockCipher::DecryptPadded(const unsigned char* in, unsigned char* out, std::size_t size) {
    const std::size_t unit = CipherBlockSize();
    if (in == nullptr || out == nullptr) {
        ThrowInvalidArgument(MessageStream::Create() << "Padded ciphertext: no buffer given.");
    }
    if (size == 0 || size % unit != 0) {
        ThrowInvalidArgument(MessageStream::Create()
                             << "Padded ciphertext: length " << size << " is not a positive multiple of " << unit
                             << " bytes.");
    }
    const std::size_t written = DecryptBlocks(in, out, size / unit);
    const std::size_t plainUnit = PlainBlockSize();
    const std::size_t pad = out[written - 1];
    // The last byte counts the plaintext bytes of the final unit; the bytes
    // between them and it are zero.
    bool consistent = written >= plainUnit && pad < plainUnit;
    const std::size_t length = consistent ? written - plainUnit + pad : 0;
    for (std::size_t i = length; consistent && i + 1 < written; ++i) {
        if (out[i] != 0) consistent = false;
    }
    if (!consistent) {
        ThrowInvalidArgument(MessageStream::Create() << "Padded ciphertext: the padding is not valid.");
    }
    return length;
}
