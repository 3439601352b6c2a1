#pragma once
// Operating-system version, the component-object start-up and the management
// (WMI) connection, the text of a GUID and the run-time look-up of functions
// in loaded modules.
//
// On Linux the version comes from the kernel release; COM and WMI do not
// exist: InitializeCom reports "not implemented" and ConnectWmi raises
// Win32Exception(ENOSYS). Modules are shared objects (dlopen/dlsym).

#include "foundation/Credentials.h"

#include <cstdint>
#include <string>

// The platform's version record.
class OsVersionInfo {
public:
    // Raises Exception 101 "Cannot get OS version information" on failure.
    OsVersionInfo();

    uint32_t GetMajorVersion() const { return majorVersion_; }
    uint32_t GetMinorVersion() const { return minorVersion_; }
    uint32_t GetBuildNumber() const { return buildNumber_; }
    uint32_t GetPlatformId() const { return platformId_; }
    const std::string& GetServicePack() const { return servicePack_; }
    uint16_t GetServicePackMajor() const { return servicePackMajor_; }
    uint16_t GetServicePackMinor() const { return servicePackMinor_; }
    uint16_t GetSuiteMask() const { return suiteMask_; }
    // 1 workstation, 2 domain controller, 3 server.
    uint8_t GetProductType() const { return productType_; }

private:
    uint32_t majorVersion_ = 0;
    uint32_t minorVersion_ = 0;
    uint32_t buildNumber_ = 0;
    uint32_t platformId_ = 0;
    std::string servicePack_;
    uint16_t servicePackMajor_ = 0;
    uint16_t servicePackMinor_ = 0;
    uint16_t suiteMask_ = 0;
    uint8_t productType_ = 0;
};

// The product type is anything but workstation. Raises as OsVersionInfo.
bool IsServerOs();
// Whether the newer process and privilege interfaces apply. Always true on
// Linux.
bool IsVistaOrLater();

// Result codes of the component-object calls.
constexpr int32_t kResultNotImplemented = static_cast<int32_t>(0x80004001u);

// Initialises the component-object runtime for the calling thread; returns a
// result code (negative on failure).
int32_t InitializeCom();
// Calls InitializeCom and ignores its result.
class ComInitializer {
public:
    ComInitializer();
    ~ComInitializer();
};

// The connected management services interface; owned by the caller.
struct IWbemServices;
// Raises Win32Exception when the connection cannot be made.
IWbemServices* ConnectWmi(const std::string& host, const Credentials& credentials,
                          const std::string& nameSpace);
// Raises Win32Exception on failure.
void SetWmiProxySecurity(IWbemServices* proxy, const Credentials& credentials);

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidToString(const Guid& guid);

// The address of a function in a module handle (as from dlopen). Raises
// Exception 101 "Unable to locate function <name>.Error: <description>".
void* FindFunction(void* module, const std::string& name);
// The address of a function in a module that the process has already loaded
// (it is never loaded here). Raises Exception 101 naming the module or the
// function that was not found.
void* FindLoadedModuleFunction(const std::string& moduleName, const std::string& functionName);
