/*
 * Builds digest objects behind the Hash interface from a type number, wrapping HAVAL, SHA-256,
 * CityHash128 and Nettle's HMAC-SHA256. CreateHash and CreateKeyedHash pick the class. HashBytes
 * then drives any of them through Init, Update and Final, feeding the input in pieces that a
 * 32-bit length can hold. Digests travel as raw byte strings, and the last two helpers turn them
 * into hex text and back.
 */
#include "config/Hash.h"

#include <nettle/hmac.h>

#include <string>

#include "config/CityHash.h"
#include "config/Haval.h"
#include "config/Sha2.h"
#include "foundation/Base64Hex.h"

namespace {

class HavalHash : public Hash {
public:
    // Haval itself replaces a pass count outside 3 to 5 with 5, and any width but 128 with 256.
    HavalHash(int passes, int bits) : haval_(passes, bits) {}
    void Init() override { haval_.Start(); }
    void Update(const void* bytes, std::uint32_t length) override {
        haval_.Update(static_cast<const unsigned char*>(bytes), length);
    }
    std::string Final() override { return haval_.Finish(); }

private:
    Haval haval_;
};

class Sha256Hash : public Hash {
public:
    // Calling Init here lets a new object take Update at once; HavalHash gets the same from
    // Haval's constructor.
    Sha256Hash() { Init(); }
    void Init() override { engine_.Start(256); }
    void Update(const void* bytes, std::uint32_t length) override {
        engine_.Update(static_cast<const unsigned char*>(bytes), length);
    }
    std::string Final() override { return engine_.Finish(); }

private:
    Sha2Engine engine_;
};

// Each Update appends the two halves of CityHash128 of its bytes as decimal
// numbers; the text is never cleared.
class CityHashText : public Hash {
public:
    void Init() override {}
    void Update(const void* bytes, std::uint32_t length) override {
        const CityUint128 hash = CityHash128(static_cast<const char*>(bytes), length);
        text_ += std::to_string(hash.first);
        text_ += std::to_string(hash.second);
    }
    std::string Final() override { return text_; }

private:
    std::string text_;
};

// Keyed once at creation; yields one tag.
class HmacSha256Hash : public Hash {
public:
    // Nettle hashes the key into the context, so the caller's key buffer need not outlive this
    // object.
    HmacSha256Hash(const void* key, std::size_t length) {
        hmac_sha256_set_key(&context_, length, static_cast<const std::uint8_t*>(key));
    }
    ~HmacSha256Hash() override {
        // Writing through a volatile pointer keeps the compiler from dropping these stores, so the
        // keyed state is overwritten when the object is destroyed.
        volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(&context_);
        for (std::size_t i = 0; i < sizeof(context_); ++i) bytes[i] = 0;
    }
    void Init() override {}
    void Update(const void* bytes, std::uint32_t length) override {
        hmac_sha256_update(&context_, length, static_cast<const std::uint8_t*>(bytes));
    }
    std::string Final() override {
        // The string is sized to 32 bytes first so that Nettle can write the tag straight into its
        // buffer.
        std::string tag(SHA256_DIGEST_SIZE, '\0');
        hmac_sha256_digest(&context_, SHA256_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(&tag[0]));
        return tag;
    }

private:
    hmac_sha256_ctx context_;
};

}  // namespace

Hash::~Hash() = default;

std::unique_ptr<Hash> CreateHash(int type) {
    switch (type) {
        case kHashHaval256Pass5: return std::unique_ptr<Hash>(new HavalHash(5, 256));
        case kHashHaval128Pass3: return std::unique_ptr<Hash>(new HavalHash(3, 128));
        case kHashSha256: return std::unique_ptr<Hash>(new Sha256Hash());
        case kHashCity128Text: return std::unique_ptr<Hash>(new CityHashText());
        default: return nullptr;
    }
}

std::unique_ptr<Hash> CreateKeyedHash(int type, const void* key, std::size_t keyLength) {
    if (type != kHashHmacSha256) return nullptr;
    // A null key is replaced by the address of a static byte with length 0, so Nettle is given an
    // empty key and no null pointer.
    static const unsigned char kNoKey = 0;
    return std::unique_ptr<Hash>(new HmacSha256Hash(key != nullptr ? key : &kNoKey, key != nullptr ? keyLength : 0));
}

std::string HashBytes(Hash& hash, const void* bytes, std::size_t length) {
    hash.Init();
    // Update takes a 32-bit count; longer inputs go in several pieces.
    const auto* p = static_cast<const unsigned char*>(bytes);
    // A do-while loop means an empty input still makes one Update call with length 0. For
    // 5,368,709,120 bytes the pieces are 4,294,967,295 and 1,073,741,825.
    do {
        const std::uint32_t piece = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(length);
        hash.Update(p, piece);
        p += piece;
        length -= piece;
    } while (length > 0);
    return hash.Final();
}

std::string HashBytes(Hash& hash, const std::string& bytes) {
    return HashBytes(hash, bytes.data(), bytes.size());
}

std::string DigestToHex(const std::string& digest) {
    return HexEncode(digest);
}

std::string HexToDigest(const std::string& text) {
    return HexDecode(text);
}
