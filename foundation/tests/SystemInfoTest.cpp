/*
 * Checks the system helpers as they behave on this platform: error codes are turned into text with
 * a hex fallback, negative results are thrown as Win32Exception, the OS queries and remote
 * management connection report fixed answers or fail, GUIDs are formatted in braces and upper
 * case, functions are looked up only in modules already loaded, and service control reports
 * failure because no service manager exists. Exception code 101 appears in every failure thrown
 * here.
 */
#include "foundation/SystemInfo.h"

#include "foundation/ServiceControl.h"
#include "foundation/Win32Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {
TEST(ErrorDescriptionTest, SystemTextOrTheFallback) {
    const struct {
        int32_t code;
        std::string text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {0x7fffffff, "No error description found (0x7fffffff)"},
        {static_cast<int32_t>(0x80070005u), "No error description found (0x80070005)"},
        {-1, "No error description found (0xffffffff)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, GetErrorDescription(c.code)) << c.code;
}

// Only negative results throw; 0 and 1 both pass.
TEST(ErrorDescriptionTest, ThrowIfFailedRaisesForNegativeResults) {
    EXPECT_NO_THROW(ThrowIfFailed(0));
    EXPECT_NO_THROW(ThrowIfFailed(1));
    // The 0x8... bit pattern makes this value negative as int32_t, so it counts as failed.
    const int32_t accessDenied = static_cast<int32_t>(0x80070005u);
    try {
        ThrowIfFailed(accessDenied);
        ADD_FAILURE();
    } catch (const Win32Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        EXPECT_EQ(accessDenied, e.GetError());
        // The exception message is the same text GetErrorDescription gives for the stored error.
        EXPECT_EQ(GetErrorDescription(accessDenied), e.what());
    }
    // A copy keeps both the message and the raw error.
    const Win32Exception copy(Win32Exception(EACCES));
    EXPECT_STREQ("Permission denied", copy.what());
    EXPECT_EQ(EACCES, copy.GetError());
}

TEST(SystemInfoTest, VersionAndPlatform) {
    const OsVersionInfo version;
    EXPECT_GT(version.GetMajorVersion(), 0u);
    // On this platform the product type is fixed at 1, which is why IsServerOs is false.
    EXPECT_EQ(1, version.GetProductType());
    EXPECT_FALSE(IsServerOs());
    EXPECT_TRUE(IsVistaOrLater());
    // Initialization reports a negative result here, yet the scoped initializer below must still
    // construct without throwing.
    EXPECT_LT(InitializeCom(), 0);
    ComInitializer com;
    try {
        ConnectWmi(".", Credentials("corp\\ann:pw"), "cimv2");
        ADD_FAILURE();
    } catch (const Win32Exception& e) {
        EXPECT_EQ(101, e.GetCode());
        // ENOSYS carries the reason: the connection is not available on this platform.
        EXPECT_EQ(ENOSYS, e.GetError());
    }
}

TEST(SystemInfoTest, GuidText) {
    const Guid guid = {0x0123abcd, 0x4567, 0x89ef, {0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5, 0x06, 0x17}};
    // Fields print in upper-case hex; the eight trailing bytes split as two, then six.
    EXPECT_EQ("{0123ABCD-4567-89EF-A0B1-C2D3E4F50617}", GuidToString(guid));
    EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", GuidToString(Guid{}));
}

TEST(SystemInfoTest, FunctionsAreFoundOnlyInLoadedModules) {
    // The C library is already loaded into the test binary, so its getpid is found and must return
    // the same pid.
    auto found = reinterpret_cast<pid_t (*)()>(FindLoadedModuleFunction("libc.so.6", "getpid"));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(getpid(), found());

    const struct {
        std::string module, function, prefix;
    } failures[] = {
        {"libnot-loaded-here.so.1", "f", "Unable to locate loaded module \"libnot-loaded-here.so.1\". Error: "},
        {"libc.so.6", "NoSuchFunction", "Unable to locate function NoSuchFunction. Error: "},
    };
    for (const auto& c : failures) {
        try {
            FindLoadedModuleFunction(c.module, c.function);
            ADD_FAILURE() << c.function;
        } catch (const Exception& e) {
            EXPECT_EQ(101, e.GetCode());
            // Only the prefix is compared, since the error text after it comes from the system and
            // may vary.
            EXPECT_EQ(0u, std::string(e.what()).find(c.prefix)) << e.what();
        }
    }
    try {
        // A null module handle makes the lookup throw instead of searching.
        FindFunction(nullptr, "getpid");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Unable to locate function getpid.Error: ")) << e.what();
    }
}

// Each call reports failure with false or 0, and no dependents are added to the list.
TEST(ServiceControlTest, NoServiceManagerMeansFailure) {
    std::list<std::u16string> dependents;
    EXPECT_FALSE(InstallDriverService("drv", "Driver", "/tmp/drv.sys"));
    EXPECT_FALSE(ServiceExists("Dravello"));
    EXPECT_FALSE(IsServiceEnabled(u"Dravello", false));
    EXPECT_FALSE(IsServiceRunning(u"Dravello"));
    EXPECT_FALSE(IsServiceRunning("Dravello"));
    EXPECT_EQ(0, StartServiceAndWait(u"Dravello", false));
    EXPECT_FALSE(StartServiceAndWait("Dravello", true));
    EXPECT_EQ(0, StopServiceWithDependents(u"Dravello", dependents, true));
    EXPECT_TRUE(dependents.empty());
}
}  // namespace
