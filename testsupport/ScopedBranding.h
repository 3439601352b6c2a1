#pragma once
// A branding file of the test's own in place of the default one (the file
// beside the test program) for a scope.

#include "foundation/BrandingConfig.h"

#include <string>

namespace testsupport {

// Makes `path` the default branding file and forgets every branding file
// read so far, so that the next object reads its file afresh: a test may
// rewrite one path as often as it likes. On destruction the cache is
// forgotten again and the default path put back.
class ScopedBrandingFile {
public:
    explicit ScopedBrandingFile(const std::string& path) : previous_(GetDefaultBrandingConfigPath()) {
        Use(path);
    }
    ~ScopedBrandingFile() { Use(previous_); }
    ScopedBrandingFile(const ScopedBrandingFile&) = delete;
    ScopedBrandingFile& operator=(const ScopedBrandingFile&) = delete;

    // Switches to another file (or to the same one, rewritten).
    void Use(const std::string& path) {
        SetDefaultBrandingConfigPathForTesting(path);
        ResetBrandingCacheForTesting();
    }

private:
    std::string previous_;
};

}  // namespace testsupport
