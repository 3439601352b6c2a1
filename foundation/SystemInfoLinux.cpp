#include "foundation/SystemInfo.h"

#include "foundation/NumberScan.h"
#include "foundation/Win32Exception.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/utsname.h>

#include <string_view>

namespace {
// Leading decimal digits of `text` from `pos` (0 when there are none, the
// limit when they do not fit), advancing past them and one separator.
uint32_t TakeNumber(const std::string& text, size_t& pos) {
    const IntegerScan scan = ScanInteger(std::string_view(text).substr(pos), kLeadingDigits);
    uint32_t value = 0;
    IntegerValue(scan, IntegerOverflow::kLimit, value);
    pos += scan.end;
    if (scan.digitCount != 0 && pos < text.size() && text[pos] == '.') ++pos;
    return value;
}

std::string LastDlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}
}  // namespace

OsVersionInfo::OsVersionInfo() {
    struct utsname name {};
    if (uname(&name) != 0) {
        ThrowException(MessageStream::Create() << "Cannot get OS version information");
    }
    // The kernel release, such as "6.1.0-18-amd64": major, minor, build.
    const std::string release = name.release;
    size_t pos = 0;
    majorVersion_ = TakeNumber(release, pos);
    minorVersion_ = TakeNumber(release, pos);
    buildNumber_ = TakeNumber(release, pos);
    platformId_ = 2;
    productType_ = 1;  // nothing tells a server from a workstation here
}

bool IsServerOs() { return OsVersionInfo().GetProductType() != 1; }

bool IsVistaOrLater() { return true; }

int32_t InitializeCom() { return kResultNotImplemented; }

ComInitializer::ComInitializer() { (void)InitializeCom(); }
ComInitializer::~ComInitializer() = default;

IWbemServices* ConnectWmi(const std::string&, const Credentials&, const std::string&) {
    throw Win32Exception(ENOSYS);
}

void SetWmiProxySecurity(IWbemServices*, const Credentials&) { throw Win32Exception(ENOSYS); }

std::string GuidToString(const Guid& guid) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                  static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

void* FindFunction(void* module, const std::string& name) {
    dlerror();
    void* address = module != nullptr ? dlsym(module, name.c_str()) : nullptr;
    if (address == nullptr) {
        const std::string description = module != nullptr ? LastDlError() : GetErrorDescription(EINVAL);
        ThrowException(MessageStream::Create()
                       << "Unable to locate function " << name << "." << "Error: " << description);
    }
    return address;
}

void* FindLoadedModuleFunction(const std::string& moduleName, const std::string& functionName) {
    dlerror();
    // RTLD_NOLOAD finds a module that is already loaded and never loads one.
    void* module = dlopen(moduleName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) {
        ThrowException(MessageStream::Create() << "Unable to locate loaded module \"" << moduleName
                                               << "\". " << "Error: " << LastDlError());
    }
    void* address = dlsym(module, functionName.c_str());
    const std::string description = address == nullptr ? LastDlError() : std::string();
    // The reference taken above is dropped again; the module stays loaded
    // through the reference that loaded it in the first place.
    dlclose(module);
    if (address == nullptr) {
        ThrowException(MessageStream::Create() << "Unable to locate function " << functionName << ". "
                                               << "Error: " << description);
    }
    return address;
}
