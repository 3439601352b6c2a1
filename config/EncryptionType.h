#pragma once
// The encryption algorithms that a setting can name, by code and name.

#include <string>

struct EncryptionType {
    enum Code {
        kUnknown = -1,
        kUnencrypted = 0,
        kAes128 = 1,
        kAes256 = 2,
        kBlowfish448 = 3,
    };

    // The code of "Unencrypted", "AES-128", "AES-256" or "Blowfish-448"
    // (compared exactly, case included); -1 for any other text.
    static int FromString(const std::string& name);

    // The name of a code 0 to 3; any other code throws Exception 105.
    static std::string ToString(int code);
};
