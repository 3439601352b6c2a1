/*
 * Routes bytes to one of nettle's SHA-2 functions. Start picks the algorithm and stores its digest
 * length in outputSize_, and Update and Finish switch on that length to reach the matching context
 * in State. Until a Start succeeds, outputSize_ is 0, so Update drops its bytes and Finish returns
 * an empty text.
 */
#include "config/Sha2.h"

#include <nettle/sha2.h>

struct Sha2Engine::State {
    sha256_ctx sha256;
    sha512_ctx sha512;  // also SHA-384
};

Sha2Engine::Sha2Engine() : state_(new State()) {}

Sha2Engine::~Sha2Engine() = default;

// An unrecognised size returns 1 before outputSize_ changes, so a digest already under way carries
// on undisturbed.
int Sha2Engine::Start(int size) {
    switch (size) {
        case 256:
        case 32:
            sha256_init(&state_->sha256);
            outputSize_ = SHA256_DIGEST_SIZE;
            return 0;
        case 384:
        case 48:
            sha384_init(&state_->sha512);
            outputSize_ = SHA384_DIGEST_SIZE;
            return 0;
        case 512:
        case 64:
            sha512_init(&state_->sha512);
            outputSize_ = SHA512_DIGEST_SIZE;
            return 0;
        default:
            return 1;
    }
}

void Sha2Engine::Update(const unsigned char* bytes, std::size_t length) {
    if (length == 0) return;
    switch (outputSize_) {
        case SHA256_DIGEST_SIZE: sha256_update(&state_->sha256, length, bytes); break;
        case SHA384_DIGEST_SIZE:
        case SHA512_DIGEST_SIZE: sha512_update(&state_->sha512, length, bytes); break;
        default: break;
    }
}

std::string Sha2Engine::Finish() {
    // The string is sized first so that nettle writes the digest straight into its storage; a size
    // of 0 leaves every case unmatched.
    std::string digest(outputSize_, '\0');
    auto* out = reinterpret_cast<unsigned char*>(&digest[0]);
    switch (outputSize_) {
        case SHA256_DIGEST_SIZE: sha256_digest(&state_->sha256, SHA256_DIGEST_SIZE, out); break;
        case SHA384_DIGEST_SIZE: sha384_digest(&state_->sha512, SHA384_DIGEST_SIZE, out); break;
        case SHA512_DIGEST_SIZE: sha512_digest(&state_->sha512, SHA512_DIGEST_SIZE, out); break;
        default: break;
    }
    return digest;
}
