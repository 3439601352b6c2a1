// Writes the branding file that the build lays beside the programs in the
// disk folder: the service's TCP port and the name of the client's marker
// process, the parameters the programs read from it.
//
// Usage: tamberlo_disk_branding <path of Backup.Branding.config> [port]
// The port defaults to the service's own, 5314.

#include "foundation/BrandingConfig.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::cerr << "Usage: " << argv[0] << " <branding file> [port]" << std::endl;
        return 2;
    }
    const std::string port = argc == 3 ? argv[2] : "5314";
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
        std::cerr << "Not a port: " << port << std::endl;
        return 2;
    }
    try {
        // A file left by an earlier build (perhaps with another scrambling
        // start) is replaced, never merged.
        std::remove(argv[1]);
        // The object saves the file when it goes (a failure is reported on
        // standard error); whether it did shows on the disk.
        BrandingConfig branding(BrandingStrictness::kLenient, argv[1]);
        branding.SetValue(kBrandingServicePort, port);
        branding.SetValue(kBrandingClientMarker, "Miravane.exe");
    } catch (const std::exception& error) {
        std::cerr << "Unable to write " << argv[1] << ": " << error.what() << std::endl;
        return 1;
    }
    std::error_code error;
    if (std::filesystem::file_size(argv[1], error) == 0 || error) {
        std::cerr << "Unable to write " << argv[1] << std::endl;
        return 1;
    }
    return 0;
}
