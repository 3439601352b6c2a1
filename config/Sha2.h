#pragma once
// SHA-256, SHA-384 and SHA-512 behind one engine whose start chooses the
// output size.

#include <cstddef>
#include <memory>
#include <string>

class Sha2Engine {
public:
    Sha2Engine();
    ~Sha2Engine();
    Sha2Engine(const Sha2Engine&) = delete;
    Sha2Engine& operator=(const Sha2Engine&) = delete;

    // Starts a digest of `size` bits or bytes: 256 or 32, 384 or 48, 512 or
    // 64. Returns 0, or 1 for any other size, which leaves the state as it was.
    int Start(int size);
    void Update(const unsigned char* bytes, std::size_t length);
    // The digest of the bytes since Start; empty when nothing was started.
    std::string Finish();
    // Output size in bytes of the digest under way, 0 before a Start.
    std::size_t OutputSize() const { return outputSize_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t outputSize_ = 0;
};
