// Which wizard build a client version text picks.

#include "launcher/WizardBuild.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct BuildCase {
    const char* name;
    std::string version;
    std::string build;
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class WizardBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(WizardBuildTest, PicksTheBuildForTheVersion) {
    EXPECT_EQ(Launcher::ChooseWizardBuild(GetParam().version), GetParam().build);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WizardBuildTest,
    ::testing::Values(BuildCase{"OneBelowThreshold", "12.1.1.12242", "Tamberlo11.exe"},
                      BuildCase{"Threshold", "12.1.1.12243", "Tamberlo.exe"},
                      BuildCase{"NextMajor", "13.0.0.1", "Tamberlo.exe"},
                      // Later parts decide only when the earlier ones are equal.
                      BuildCase{"HigherMinorLowerBuild", "12.2.0.0", "Tamberlo.exe"},
                      BuildCase{"LowerMinorHigherRevision", "12.0.9.99999", "Tamberlo11.exe"},
                      BuildCase{"OlderMajor", "11.5.3.20000", "Tamberlo11.exe"},
                      // Texts that do not read as a version count as older.
                      BuildCase{"Empty", "", "Tamberlo11.exe"},
                      BuildCase{"NoDigits", "unknown", "Tamberlo11.exe"},
                      BuildCase{"MajorAndMinorZero", "0.0.99.99999", "Tamberlo11.exe"},
                      // Any non-digit separates the parts.
                      BuildCase{"OtherSeparators", "12-1-1 build 12243", "Tamberlo.exe"}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

}  // namespace
