/*
 * Turns the numeric codes of BackupClientException into text keys through a fixed table that is
 * searched in order. The exception itself only passes its message and code on to the foundation
 * Exception base. ErrorKeyOf on an exception and the free ErrorKeyOfCode share that one lookup,
 * and a code without an entry gives a generated text instead of failing.
 */
#include "OpenBackupApi/BackupClientException.h"

namespace BackupApi {

namespace {

struct ErrorKey {
    int code;
    const char* key;
};

// Each code appears once, so the first match is the only match. Codes the client library uses but
// does not list here, such as 102 and 105, get the generated text.
const ErrorKey kErrorKeys[] = {
    {100, "Exceptions.Unexpected"},
    {101, "Exceptions.Generic"},
    {103, "Exceptions.UpdateFailed"},
    {200, "Exceptions.ServerNotAvailable"},
    {202, "Exceptions.InvalidEncryptionKey"},
    {204, "Exceptions.LoginDenied"},
    {205, "Exceptions.CouldntResolveHost"},
    {206, "Exceptions.NoConnection"},
    {207, "Exceptions.CouldntResolveProxy"},
    {208, "Exceptions.RemoteAccessDenied"},
    {209, "Exceptions.CouldntConnect"},
    {210, "Exceptions.ContractInUse"},
    {300, "Exceptions.SizeLimitExceeded"},
    {301, "Exceptions.DataLimitExceeded"},
    {308, "Exceptions.StorageSizeLimitExceeded"},
    {309, "Exceptions.SelectionSizeLimitExceeded"},
    {400, "Exceptions.NoBackupService"},
    {401, "Exceptions.AuthenticationError"},
    {402, "Exceptions.ControlIntercepted"},
    {601, "Exceptions.SubtreeUnreachable"},
};

}  // namespace

// The base receives an empty message, so only the code and its key describe the failure.
BackupClientException::BackupClientException(int code) : Exception(std::string(), code) {}

BackupClientException::BackupClientException(std::string message, int code) : Exception(std::move(message), code) {}

BackupClientException::~BackupClientException() = default;

std::string BackupClientException::ErrorKeyOf() const { return ErrorKeyOfCode(GetCode()); }

std::string ErrorKeyOfCode(int code) {
    // This is a linear scan of the table. For example, 400 finds "Exceptions.NoBackupService",
    // while -7 matches nothing and gives "Undefined error #-7".
    for (const ErrorKey& entry : kErrorKeys) {
        if (entry.code == code) return entry.key;
    }
    // std::to_string writes a minus sign and no leading zeros, in any locale.
    return "Undefined error #" + std::to_string(code);
}

}  // namespace BackupApi
