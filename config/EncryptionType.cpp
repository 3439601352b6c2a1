/*
 * Maps encryption type codes to names and back through one table, which both directions search in
 * order.
 */
#include "config/EncryptionType.h"

#include "foundation/Exception.h"

namespace {

struct NamedType {
    int code;
    const char* name;
};

const NamedType kTypes[] = {
    {EncryptionType::kUnencrypted, "Unencrypted"},
    {EncryptionType::kAes128, "AES-128"},
    {EncryptionType::kAes256, "AES-256"},
    {EncryptionType::kBlowfish448, "Blowfish-448"},
};

}  // namespace

int EncryptionType::FromString(const std::string& name) {
    for (const NamedType& type : kTypes) {
        if (name == type.name) return type.code;
    }
    return kUnknown;
}

std::string EncryptionType::ToString(int code) {
    for (const NamedType& type : kTypes) {
        if (code == type.code) return type.name;
    }
    // kUnknown (-1) has no table entry, so it reaches this throw just as any other unlisted code
    // does.
    ThrowWithCode(MessageStream(kErrorInvalidArgument)
                  << "EncryptionType::ToString" << ": invalid encryption type specified.");
}
