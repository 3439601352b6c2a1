#pragma once
// CityHash, version 1.1, with little-endian loads: fast non-cryptographic
// hashes of byte strings.

#include <cstddef>
#include <cstdint>
#include <utility>

using CityUint128 = std::pair<std::uint64_t, std::uint64_t>;  // (low, high)

std::uint32_t CityHash32(const char* s, std::size_t len);
std::uint64_t CityHash64(const char* s, std::size_t len);
std::uint64_t CityHash64WithSeed(const char* s, std::size_t len, std::uint64_t seed);
std::uint64_t CityHash64WithSeeds(const char* s, std::size_t len, std::uint64_t seed0, std::uint64_t seed1);
CityUint128 CityHash128WithSeed(const char* s, std::size_t len, CityUint128 seed);
CityUint128 CityHash128(const char* s, std::size_t len);
