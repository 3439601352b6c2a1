#include "seedload/SeedClientSearch.h"

#include "foundation/BrandingConfig.h"
#include "seedload/SeedEnvironment.h"

namespace {

const char kDefaultMarker[] = "Miravane.exe";

}  // namespace

bool FindSeedClientDirectory(SeedEnvironment& environment, std::string& directory) {
    const std::string marker = environment.BrandingValue(kBrandingClientMarker, kDefaultMarker);
    return environment.FindProcessDirectory(marker, directory);
}
