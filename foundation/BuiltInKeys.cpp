#include "foundation/BuiltInKeys.h"

#include "foundation/NumberScan.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

namespace {

const unsigned char kDefaultBrandingStart = 0xA7;
const char kDefaultPassphrase[] = "Qv7#tLm2@Rz9";        // 12 characters
const char kDefaultSalt[] = "s3Ed!LoaD-kEy&Salt";        // 18 characters
const char kDefaultRpcKey[] = "\x5a\xc3\x17\x9e\x42\xb8\x6d\x01\xf4\x2c";  // 10 bytes

// Each variable is reported once per process: the keys are read on every
// use (every branding file read, every frame), and one line says it all.
void ReportIgnored(const char* name) {
    static std::mutex lock;
    static std::set<std::string>* reported = new std::set<std::string>;  // lives until exit
    std::lock_guard<std::mutex> guard(lock);
    if (!reported->insert(name).second) return;
    std::cerr << "Ignoring " << name << ": the value has the wrong form; the default is used.\n";
}

// The environment value of `name` when it is set and exactly `length` bytes
// long, else `fallback`.
std::string FixedLengthSetting(const char* name, std::size_t length, const std::string& fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr) return fallback;
    std::string text(value);
    if (text.size() != length) {
        ReportIgnored(name);
        return fallback;
    }
    return text;
}

std::vector<int> Codes(const std::string& text) {
    std::vector<int> codes;
    for (unsigned char c : text) codes.push_back(c);
    return codes;
}

}  // namespace

unsigned char GetBrandingScrambleStart() {
    const char* value = std::getenv("TAMBERLO_BRANDING_START");
    if (value == nullptr) return kDefaultBrandingStart;
    int number = 0;
    if (!ReadInteger(value, kWholeIntegerAfterBlanks, number) || number < 0 || number > 255) {
        ReportIgnored("TAMBERLO_BRANDING_START");
        return kDefaultBrandingStart;
    }
    return static_cast<unsigned char>(number);
}

std::vector<int> GetValuePassphraseCodes() {
    return Codes(FixedLengthSetting("TAMBERLO_VALUE_PASSPHRASE", 12, kDefaultPassphrase));
}

std::vector<int> GetValueSaltCodes() {
    return Codes(FixedLengthSetting("TAMBERLO_VALUE_SALT", 18, kDefaultSalt));
}

std::string GetRpcScrambleKey() {
    return FixedLengthSetting("TAMBERLO_RPC_KEY", 10, std::string(kDefaultRpcKey, 10));
}
