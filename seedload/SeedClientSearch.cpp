#include "seedload/SeedClientSearch.h"

#include "seedload/SeedEnvironment.h"

namespace {

const int kMarkerParameter = 21;
const char kDefaultMarker[] = "Miravane.exe";

}  // namespace

bool FindSeedClientDirectory(SeedEnvironment& environment, std::string& directory) {
    const std::string marker = environment.BrandingValue(kMarkerParameter, kDefaultMarker);
    return environment.FindProcessDirectory(marker, directory);
}
