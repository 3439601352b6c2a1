#pragma once
// The keys that the client's formats are scrambled or enciphered with. Each
// has one default here and can be overridden from the environment, so that a
// deployment can set the values that its client uses:
//
//   TAMBERLO_BRANDING_START  start byte of the branding file's rolling XOR,
//                            a decimal number 0-255
//   TAMBERLO_VALUE_PASSPHRASE the 12 characters of the passphrase of
//                            enciphered config.ini values
//   TAMBERLO_VALUE_SALT      the 18 characters of their salt
//   TAMBERLO_RPC_KEY         the 10 bytes of the RPC scrambling key
//
// A variable whose value has the wrong form is ignored (the default holds)
// and reported once on standard error.

#include <string>
#include <vector>

unsigned char GetBrandingScrambleStart();
std::vector<int> GetValuePassphraseCodes();  // 12 character codes
std::vector<int> GetValueSaltCodes();        // 18 character codes
std::string GetRpcScrambleKey();             // 10 bytes
