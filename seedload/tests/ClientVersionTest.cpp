// Which client versions count as old: the one table of the rule that both
// programs apply (the seed load's old-client path, the launcher's choice of
// the wizard build).

#include "seedload/ClientVersion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct VersionCase {
    const char* name;
    std::string version;
    bool old;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class ClientVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ClientVersionTest, ComparesWithTheFirstSeedingVersion) {
    EXPECT_EQ(IsOldClientVersion(GetParam().version), GetParam().old);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ClientVersionTest,
    ::testing::Values(VersionCase{"OneBelowThreshold", "12.1.1.12242", true},
                      VersionCase{"Threshold", "12.1.1.12243", false},
                      VersionCase{"NextMajor", "13.0.0.1", false},
                      // Later parts decide only when the earlier ones are equal.
                      VersionCase{"HigherMinorLowerBuild", "12.2.0.0", false},
                      VersionCase{"LowerMinorHigherRevision", "12.0.9.99999", true},
                      VersionCase{"OlderMajor", "11.5.3.20000", true},
                      VersionCase{"TwoParts", "11.9", true},
                      // Texts that do not read as a version count as old.
                      VersionCase{"Empty", "", true},
                      VersionCase{"NoDigits", "unknown", true},
                      VersionCase{"MajorAndMinorZero", "0.0.99.99999", true},
                      // Any non-digit separates the parts.
                      VersionCase{"OtherSeparators", "12-1-1 build 12243", false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

}  // namespace
