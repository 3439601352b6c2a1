#pragma once
// HAVAL, version 1: the message digest with 3, 4 or 5 passes over 1024-bit
// blocks and a 128- to 256-bit output. Message and fingerprint words are
// little-endian.

#include <cstddef>
#include <cstdint>
#include <string>

class Haval {
public:
    // passes: 3, 4 or 5; outputBits: 128 or 256.
    Haval(int passes, int outputBits);

    void Start();
    void Update(const unsigned char* bytes, std::size_t length);
    // Pads, compresses and returns outputBits / 8 bytes. Start again before
    // the next message.
    std::string Finish();

private:
    void Compress(const unsigned char* block);
    void Tailor128();

    int passes_;
    int outputBits_;
    std::uint32_t count_[2];        // message length in bits, low word first
    std::uint32_t fingerprint_[8];
    unsigned char block_[128];
};

// HAVAL's boolean functions of the five passes, each of seven words.
std::uint32_t HavalF1(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0);
std::uint32_t HavalF2(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0);
std::uint32_t HavalF3(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0);
std::uint32_t HavalF4(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0);
std::uint32_t HavalF5(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                      std::uint32_t x1, std::uint32_t x0);
