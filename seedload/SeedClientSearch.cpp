/*
 * Takes the client's marker text from the branding values, falling back to a fixed name, and hands
 * it to the shared process search.
 */
#include "seedload/SeedClientSearch.h"

#include "foundation/BrandingConfig.h"
#include "seedload/ProcessSearch.h"

namespace {

const char kDefaultMarker[] = "Miravane.exe";

}  // namespace

bool FindBackupClientDirectory(std::string& directory, SeedEnvironment& environment) {
    const std::string marker = environment.BrandingValue(kBrandingClientMarker, kDefaultMarker);
    return FindProcessDirectory(environment.Processes(), marker, directory);
}
