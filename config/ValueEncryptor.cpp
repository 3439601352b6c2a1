#include "config/ValueEncryptor.h"

#include <algorithm>
#include <vector>

#include "config/BlockCipher.h"
#include "config/CipherFactory.h"
#include "config/EncryptionType.h"
#include "config/Hash.h"
#include "config/PasswordRules.h"
#include "foundation/BuiltInKeys.h"
#include "foundation/Base64Hex.h"

namespace {

const std::size_t kPasswordLength = 20;

// The memory image of the codes laid out as doubles: 8 bytes a code, in the
// order and byte order of the machine's doubles (IEEE 754, little-endian on
// every target of the client).
std::string TextFromCodes(const std::vector<int>& codes) {
    std::vector<double> values(codes.begin(), codes.end());
    std::string text = StringFromCodes(values.data(), values.size() * sizeof(double));
    std::fill(values.begin(), values.end(), 0.0);
    return text;
}

void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
}

}  // namespace

const std::string& ValueMarker() {
    static const std::string marker("TwIsTeR");
    return marker;
}

ValueEncryptor::ValueEncryptor() : salt_(TextFromCodes(GetValueSaltCodes())) {}

ValueEncryptor::~ValueEncryptor() {
    Wipe(salt_);
}

BlockCipher& ValueEncryptor::Cipher() {
    if (!cipher_) {
        CipherFactory& factory = CreateCipherFactory(EncryptionType::kAes128);
        std::string passphrase = TextFromCodes(GetValuePassphraseCodes());
        std::string key = factory.DeriveKey(passphrase);
        cipher_ = factory.CreateCipher(key);
        Wipe(passphrase);
        Wipe(key);
    }
    return *cipher_;
}

void ValueEncryptor::SetCipher(std::shared_ptr<BlockCipher> cipher) {
    cipher_ = std::move(cipher);
}

std::string ValueEncryptor::Encrypt(const std::string& value) {
    std::string plain = value + ValueMarker();
    BlockCipher& cipher = Cipher();
    std::vector<unsigned char> buffer(cipher.BlockCount(plain.size()) * cipher.PlainBlockSize());
    cipher.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()), buffer.data(), plain.size());
    Wipe(plain);
    return HexEncode(buffer.data(), buffer.size());
}

std::string ValueEncryptor::Decrypt(const std::string& text, bool* decrypted) {
    if (decrypted != nullptr) *decrypted = false;
    const std::string bytes = HexDecode(text);
    if (bytes.empty()) return std::string();
    // Our ciphertext always has an even number of digits: a text with a lone
    // last digit was written by a person and is read as it is.
    if (text.size() % 2 != 0) return text;
    BlockCipher& cipher = Cipher();
    // Only whole units can be ciphertext; anything else is plain text.
    if (cipher.CipherBlockCount(bytes.size()) * cipher.CipherBlockSize() != bytes.size()) return text;
    std::string plain(bytes.size(), '\0');
    cipher.Decrypt(reinterpret_cast<const unsigned char*>(bytes.data()), reinterpret_cast<unsigned char*>(&plain[0]),
                   bytes.size());
    const std::size_t end = plain.find(ValueMarker());
    if (end == std::string::npos) {
        Wipe(plain);
        return text;
    }
    if (decrypted != nullptr) *decrypted = true;
    plain.resize(end);
    return plain;
}

std::string ValueEncryptor::SaltedHash(const std::string& text) {
    if (!hash_) hash_ = CreateHash(kHashHaval256Pass5);
    std::string input = text + salt_;
    std::string digest = HashBytes(*hash_, input);
    Wipe(input);
    return digest;
}

std::string ValueEncryptor::DerivePassword(const std::string& text, const std::string& policy) {
    std::string digits = ReverseCharPairs(HexEncode(SaltedHash(text)));
    std::string password = digits.substr(0, kPasswordLength);
    Wipe(digits);
    if (!policy.empty()) {
        PasswordRules rules(policy, true);
        password = rules.Apply(password);
    }
    return password;
}
