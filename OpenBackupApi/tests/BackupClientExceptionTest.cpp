#include "OpenBackupApi/BackupClientException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using BackupApi::BackupClientException;

// A second copy of the error-key table, kept on purpose: the rows are typed
// independently from the documented table of codes and keys, not copied from
// BackupClientException.cpp, so that a slip in one copy shows in the other.
TEST(BackupClientExceptionTest, ErrorKeyOfNamesEveryKnownCode) {
    const struct {
        int code;
        const char* key;
    } cases[] = {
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
        // Codes without a key, the protocol failure among them.
        {102, "Undefined error #102"},
        {0, "Undefined error #0"},
        {-7, "Undefined error #-7"},
        {201, "Undefined error #201"},
        {1200, "Undefined error #1200"},
        {-2147483647 - 1, "Undefined error #-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, BackupClientException(c.code).ErrorKeyOf()) << c.code;
    }
}

TEST(BackupClientExceptionTest, CarriesTextAndCodeThroughEveryBase) {
    EXPECT_STREQ("", BackupClientException(402).what());
    try {
        throw BackupClientException("Cannot connect", 400);
    } catch (const Exception& e) {
        EXPECT_EQ(400, e.GetCode());
        EXPECT_STREQ("Cannot connect", e.what());
    }
    try {
        throw BackupClientException("Login denied", 204);
    } catch (const std::exception& e) {
        EXPECT_STREQ("Login denied", e.what());
    }
    const BackupClientException original("text", 601);
    const BackupClientException copy(original);
    EXPECT_EQ(601, copy.GetCode());
    EXPECT_STREQ("text", copy.what());
}

}  // namespace
