/*
 * Computes HAVAL over 128-byte blocks. Update buffers bytes and counts bits, Compress runs 3, 4 or
 * 5 passes of 32 steps on each full block, and Finish pads the message, appends a ten-byte tail
 * and reads out the fingerprint. The pass count picks the phi table, and passes after the first
 * reorder the message words and add constants from kPi. The object keeps its count, fingerprint
 * and partial block between calls, so Start must run between messages.
 */
#include "config/Haval.h"

#include <algorithm>
#include <cstring>

namespace {

// Finish writes this into the low three bits of the tail's first byte.
const int kVersion = 1;

// The fraction of pi: the first eight words are the initial fingerprint, the
// following 128 the constants of passes 2 to 5.
const std::uint32_t kPi[136] = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
    0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89,
    0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C,
    0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
    0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC,
    0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
    0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7,
    0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
    0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658,
    0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5,
    0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0,
    0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
    0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27,
    0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94,
    0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6,
    0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
    0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6,
    0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C,
    0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF,
    0xC4BFE81B, 0x66282193, 0x61D809CC, 0xFB21A991,
    0x487CAC60, 0x5DEC8032, 0xEF845D5D, 0xE98575B1,
    0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5,
    0x0F6D6FF3, 0x83F44239, 0x2E0B4482, 0xA4842004,
    0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A,
    0x670C9C61, 0xABD388F0, 0x6A51A0D2, 0xD8542F68,
    0x960FA728, 0xAB5133A3, 0x6EEF0B6C, 0x137A3BE4,
    0xBA3BF050, 0x7EFB2A98, 0xA1F1651D, 0x39AF0176,
    0x66CA593E, 0x82430E88, 0x8CEE8619, 0x456F9FB4,
    0x7D84A5C3, 0x3B8B5EBE, 0xE06F75D8, 0x85C12073,
    0x401A449F, 0x56C16AA6, 0x4ED3AA62, 0x363F7706,
    0x1BFEDF72, 0x429B023D, 0x37D0D724, 0xD00A1248,
    0xDB0FEAD3, 0x49F1C09B, 0x075372C9, 0x80991B7B,
    0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B,
    0x976CE0BD, 0x04C006BA, 0xC1A94FB6, 0x409F60C4,
};

// The order in which passes 2 to 5 take the 32 message words (pass 1 takes
// them in order).
const int kWordOrder[4][32] = {
    {5, 14, 26, 18, 11, 28, 7, 16, 0, 23, 20, 22, 1, 10, 4, 8, 30, 3, 21, 9, 17, 24, 29, 6, 19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9, 4, 20, 28, 17, 8, 22, 29, 14, 25, 12, 24, 30, 16, 26, 31, 15, 7, 3, 1, 0, 18, 27, 13, 6, 21, 10, 23, 11, 5, 2},
    {24, 4, 0, 14, 2, 7, 28, 23, 26, 6, 30, 20, 18, 25, 19, 3, 22, 11, 31, 21, 8, 27, 12, 9, 1, 29, 5, 15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0, 12, 7, 13, 8, 31, 10, 5, 9, 14, 30, 18, 6, 28, 24, 2, 23, 16, 22, 4, 1, 25, 15},
};

// The permutations phi: for each pass, which of x6..x0 becomes the boolean
// function's first to seventh argument.
const int kPhi3[3][7] = {{1, 0, 3, 5, 6, 2, 4}, {4, 2, 1, 0, 5, 3, 6}, {6, 1, 2, 3, 4, 5, 0}};
const int kPhi4[4][7] = {
    {2, 6, 1, 4, 5, 3, 0}, {3, 5, 2, 0, 1, 6, 4}, {1, 4, 3, 6, 0, 2, 5}, {6, 4, 0, 5, 2, 1, 3}};
const int kPhi5[5][7] = {
    {3, 4, 1, 0, 5, 2, 6}, {6, 2, 1, 0, 3, 4, 5}, {2, 6, 0, 4, 3, 1, 5}, {1, 5, 3, 2, 0, 4, 6}, {2, 5, 0, 6, 4, 3, 1}};

using BooleanFunction = std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t, std::uint32_t);
// The pass index picks the function: pass 0 uses HavalF1 and pass 4 uses HavalF5, so with 3 passes
// F4 and F5 are never called.
const BooleanFunction kFunctions[5] = {HavalF1, HavalF2, HavalF3, HavalF4, HavalF5};

// A single 0x01 byte followed by zeros. Finish takes a prefix of 1 to 128 bytes, so the 0x01
// always directly follows the message.
const unsigned char kPadding[128] = {0x01};

// n must be 1 to 31, because n of 0 would shift by 32, which C++ leaves undefined; the calls here
// use 7, 8, 11, 16 or 24.
std::uint32_t RotateRight(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

std::uint32_t LoadLittleEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLittleEndian(std::uint32_t value, unsigned char* p) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// Compress passes the arguments already permuted by phi, so these parameter names mark argument
// positions, not fixed registers.
std::uint32_t HavalF1(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0) {
    return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}

std::uint32_t HavalF2(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0) {
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}

std::uint32_t HavalF3(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0) {
    return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}

std::uint32_t HavalF4(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0) {
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
}

std::uint32_t HavalF5(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0) {
    return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

Haval::Haval(int passes, int outputBits)
    : passes_(passes < 3 || passes > 5 ? 5 : passes), outputBits_(outputBits == 128 ? 128 : 256) {
    Start();
}

void Haval::Start() {
    count_[0] = count_[1] = 0;
    std::memcpy(fingerprint_, kPi, sizeof(fingerprint_));
    std::memset(block_, 0, sizeof(block_));
}

void Haval::Update(const unsigned char* bytes, std::size_t length) {
    if (length == 0) return;
    // This is the number of bytes already buffered: the bit count over 8, modulo 128. After 300
    // bytes (2400 bits), 44 bytes wait in block_.
    std::size_t used = (count_[0] >> 3) & 0x7F;
    // The bit count is 64 bits wide, kept in two words.
    const std::uint64_t bits = (static_cast<std::uint64_t>(count_[1]) << 32 | count_[0]) +
                               (static_cast<std::uint64_t>(length) << 3);
    count_[0] = static_cast<std::uint32_t>(bits);
    count_[1] = static_cast<std::uint32_t>(bits >> 32);
    while (length > 0) {
        // Takes as much as fits. With 44 bytes buffered and 200 incoming, it takes 84, compresses
        // the block, then buffers the remaining 116.
        const std::size_t take = std::min(length, sizeof(block_) - used);
        std::memcpy(block_ + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used == sizeof(block_)) {
            Compress(block_);
            used = 0;
        }
    }
}

std::string Haval::Finish() {
    unsigned char tail[10];
    // Bits 7-6 hold the two low bits of outputBits_, bits 5-3 the pass count and bits 2-0 the
    // version, and byte 1 holds outputBits_ >> 2. For 256 bits and 5 passes these bytes are 0x29
    // and 0x40.
    tail[0] = static_cast<unsigned char>(((outputBits_ & 0x3) << 6) | ((passes_ & 0x7) << 3) | (kVersion & 0x7));
    tail[1] = static_cast<unsigned char>((outputBits_ >> 2) & 0xFF);
    // The count is stored before the padding Updates below raise count_, so the tail records the
    // message length alone.
    StoreLittleEndian(count_[0], tail + 2);
    StoreLittleEndian(count_[1], tail + 6);
    const std::size_t used = (count_[0] >> 3) & 0x7F;
    // Padding brings the buffer to 118 bytes so that the 10-byte tail ends a block exactly. With
    // 100 bytes buffered the pad is 18; with 120 it is 126, which fills this block and 118 bytes
    // of the next.
    const std::size_t padLength = used < 118 ? 118 - used : 246 - used;
    Update(kPadding, padLength);
    Update(tail, sizeof(tail));
    if (outputBits_ == 128) Tailor128();
    std::string digest(static_cast<std::size_t>(outputBits_ / 8), '\0');
    for (int i = 0; i < outputBits_ / 32; ++i) {
        StoreLittleEndian(fingerprint_[i], reinterpret_cast<unsigned char*>(&digest[static_cast<std::size_t>(4 * i)]));
    }
    return digest;
}

void Haval::Compress(const unsigned char* block) {
    std::uint32_t w[32];
    for (int i = 0; i < 32; ++i) w[i] = LoadLittleEndian(block + 4 * i);
    std::uint32_t t[8];
    std::memcpy(t, fingerprint_, sizeof(t));
    const int(*phi)[7] = passes_ == 3 ? kPhi3 : passes_ == 4 ? kPhi4 : kPhi5;

    for (int pass = 0; pass < passes_; ++pass) {
        for (int step = 0; step < 32; ++step) {
            // Step i works on the registers rotated by i: x_j is t[(j - i) mod 8]
            // and the result replaces x7.
            std::uint32_t x[8];
            // Masking with & 7 wraps a negative j - step: at step 1, x[0] is t[7] and x[7] is
            // t[6].
            for (int j = 0; j < 8; ++j) x[j] = t[(j - step) & 7];
            const int* p = phi[pass];
            const std::uint32_t f = kFunctions[pass](x[p[0]], x[p[1]], x[p[2]], x[p[3]], x[p[4]], x[p[5]], x[p[6]]);
            std::uint32_t value = RotateRight(f, 7) + RotateRight(x[7], 11);
            if (pass == 0) {
                value += w[step];
            } else {
                // Pass index p reads word kWordOrder[p-1][step] and constant kPi[8 + 32(p-1) +
                // step]. For example, pass index 2 at step 0 uses word 19 and kPi[40].
                value += w[kWordOrder[pass - 1][step]] + kPi[8 + 32 * (pass - 1) + step];
            }
            // The new value goes into the slot that was x7: t[7] at step 0, t[6] at step 1, so
            // after 8 steps each register has been replaced once.
            t[(7 - step) & 7] = value;
        }
    }
    // Each fingerprint word gains the matching final register, modulo 2^32, and the next block
    // starts from that sum.
    for (int i = 0; i < 8; ++i) fingerprint_[i] += t[i];
}

// Folds the eight fingerprint words into the first four.
void Haval::Tailor128() {
    // Each of words 0 to 2 gains a rotation of four bytes gathered one each from words 4 to 7, and
    // word 3 gains its gathered word unrotated. Finish then reads out only words 0 to 3.
    std::uint32_t* f = fingerprint_;
    std::uint32_t temp = (f[7] & 0x000000FFu) | (f[6] & 0xFF000000u) | (f[5] & 0x00FF0000u) | (f[4] & 0x0000FF00u);
    f[0] += RotateRight(temp, 8);
    temp = (f[7] & 0x0000FF00u) | (f[6] & 0x000000FFu) | (f[5] & 0xFF000000u) | (f[4] & 0x00FF0000u);
    f[1] += RotateRight(temp, 16);
    temp = (f[7] & 0x00FF0000u) | (f[6] & 0x0000FF00u) | (f[5] & 0x000000FFu) | (f[4] & 0xFF000000u);
    f[2] += RotateRight(temp, 24);
    temp = (f[7] & 0xFF000000u) | (f[6] & 0x00FF0000u) | (f[5] & 0x0000FF00u) | (f[4] & 0x000000FFu);
    f[3] += temp;
}
