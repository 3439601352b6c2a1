/*
 * Blowfish through the nettle library behind the BlockCipher interface, in 8-byte units whose two
 * 4-byte halves are read little-endian. BlowfishEngine holds one key schedule and runs ECB over
 * byte lengths. BlowfishCipher cuts or zero-fills the key to 56 bytes, builds the engine once, and
 * turns unit counts into Encode and Decode lengths.
 */
#include "config/BlowfishCipher.h"

#include <nettle/blowfish.h>

#include <algorithm>
#include <cstring>

namespace {

const std::size_t kBlock = 8;
const std::size_t kKeyLength = 56;

// Reverses the bytes of each 4-byte half: turns our little-endian halves
// into the big-endian ones of the standard cipher and back.
void SwapHalves(const unsigned char* in, unsigned char* out) {
    // The result is built in a local block, so `in` and `out` may be the same buffer.
    unsigned char block[kBlock];
    for (std::size_t i = 0; i < 4; ++i) {
        block[i] = in[3 - i];
        block[4 + i] = in[7 - i];
    }
    std::memcpy(out, block, kBlock);
}

}  // namespace

struct BlowfishEngine::State {
    blowfish_ctx context;
};

BlowfishEngine::BlowfishEngine(const unsigned char* key, std::size_t length) : state_(new State()) {
    // The key schedule takes the key bytes cyclically, so a short key is
    // repeated whole up to the minimum length that the library accepts.
    unsigned char material[BLOWFISH_MAX_KEY_SIZE] = {};
    // Key bytes beyond the library's maximum are ignored.
    length = std::min<std::size_t>(length, BLOWFISH_MAX_KEY_SIZE);
    std::size_t used = BLOWFISH_MIN_KEY_SIZE;  // zero bytes for an empty key
    if (length != 0) {
        std::memcpy(material, key, length);
        used = length;
        // Whole copies of the key are appended, so `used` may pass the minimum: a 3-byte key grows
        // to 6, 9 and so on until it reaches it.
        while (used < BLOWFISH_MIN_KEY_SIZE) {
            std::memcpy(material + used, key, length);
            used += length;
        }
    }
    // A weak key only lowers the result code; the schedule is complete.
    blowfish_set_key(&state_->context, used, material);
    std::memset(material, 0, sizeof(material));
}

BlowfishEngine::~BlowfishEngine() {
    // Volatile writes clear the key schedule before it is freed.
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(state_.get());
    for (std::size_t i = 0; i < sizeof(State); ++i) bytes[i] = 0;
}

void BlowfishEngine::EncryptBlock(const unsigned char* in, unsigned char* out) const {
    unsigned char block[kBlock];
    // The halves are swapped into the library's byte order, enciphered in place and swapped back
    // on the way out.
    SwapHalves(in, block);
    blowfish_encrypt(&state_->context, kBlock, block, block);
    SwapHalves(block, out);
}

void BlowfishEngine::DecryptBlock(const unsigned char* in, unsigned char* out) const {
    unsigned char block[kBlock];
    SwapHalves(in, block);
    blowfish_decrypt(&state_->context, kBlock, block, block);
    SwapHalves(block, out);
}

std::size_t BlowfishEngine::Encode(const unsigned char* in, unsigned char* out, std::size_t length) const {
    // A partial final block is zero-filled in a local copy: length 10 gives two blocks, the second
    // holding 2 bytes and six zeros, and 16 is returned.
    const std::size_t blocks = (length + kBlock - 1) / kBlock;
    for (std::size_t b = 0; b < blocks; ++b) {
        unsigned char block[kBlock] = {};
        std::memcpy(block, in + b * kBlock, std::min(kBlock, length - b * kBlock));
        EncryptBlock(block, out + b * kBlock);
    }
    return blocks * kBlock;
}

std::size_t BlowfishEngine::Decode(const unsigned char* in, unsigned char* out, std::size_t length) const {
    const std::size_t blocks = (length + kBlock - 1) / kBlock;
    for (std::size_t b = 0; b < blocks; ++b) DecryptBlock(in + b * kBlock, out + b * kBlock);
    return blocks * kBlock;
}

BlowfishCipher::BlowfishCipher(const std::string& key) {
    // The engine always gets 56 key bytes, so it never repeats a short key; a longer key loses its
    // extra bytes.
    std::string material = key.substr(0, kKeyLength);
    material.resize(kKeyLength, '\0');
    engine_.reset(new BlowfishEngine(reinterpret_cast<const unsigned char*>(material.data()), kKeyLength));
    std::fill(material.begin(), material.end(), '\0');
}

std::size_t BlowfishCipher::EncryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) {
    // Null pointers write nothing; the count returned is units × 8 either way.
    if (in != nullptr && out != nullptr) engine_->Encode(in, out, units * kBlock);
    return units * kBlock;
}

std::size_t BlowfishCipher::DecryptBlocks(const unsigned char* in, unsigned char* out, std::size_t units) {
    if (in != nullptr && out != nullptr) engine_->Decode(in, out, units * kBlock);
    return units * kBlock;
}
