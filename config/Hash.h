#pragma once
// Digest objects handed out by a small type number, and the helpers around
// them. Digests are byte texts: ordinary strings that may hold any byte.

#include <cstdint>
#include <memory>
#include <string>

// The digest types that CreateHash and CreateKeyedHash know.
enum HashType {
    kHashHaval256Pass5 = 0,   // HAVAL, 5 passes, 32 bytes
    kHashHaval128Pass3 = 1,   // HAVAL, 3 passes, 16 bytes
    kHashSha256 = 2,          // SHA-256, 32 bytes
    kHashCity128Text = 3,     // CityHash128 written as decimal text
    kHashHmacSha256 = 5,      // HMAC-SHA256, keyed at creation, 32 bytes
};

class Hash {
public:
    // Starts a new digest. The CityHash text and HMAC objects ignore it:
    // the text keeps growing, and an HMAC object yields one tag.
    virtual void Init() = 0;
    virtual void Update(const void* bytes, std::uint32_t length) = 0;
    virtual std::string Final() = 0;
    virtual ~Hash();
};

// A new digest object of type 0 to 3, or null for any other type.
std::unique_ptr<Hash> CreateHash(int type);

// A new HMAC-SHA256 object for type 5 keyed with the given bytes, or null for
// any other type.
std::unique_ptr<Hash> CreateKeyedHash(int type, const void* key, std::size_t keyLength);

// Init, one Update with the bytes, Final.
std::string HashBytes(Hash& hash, const void* bytes, std::size_t length);
std::string HashBytes(Hash& hash, const std::string& bytes);

// Upper-case hexadecimal, two digits a byte, high nibble first.
std::string DigestToHex(const std::string& digest);
// Pairs of characters to bytes; a final lone character is dropped and a
// character that is no hexadecimal digit counts as -1 (it still gives a byte).
std::string HexToDigest(const std::string& text);
