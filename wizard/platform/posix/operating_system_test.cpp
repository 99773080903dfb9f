#include "platform/operating_system.h"

#include <gtest/gtest.h>

namespace wzd {
namespace {

TEST(OperatingSystem, VersionFromTheFirstThreeReleaseNumbers) {
    const std::pair<const char *, const char *> cases[] = {
        {"6.1.0-18-amd64", "V6.1 (Build 0)"}, {"5.15.153.1-microsoft", "V5.15 (Build 153)"},
        {"4.19", "V4.19 (Build 0)"},           {"", "V0.0 (Build 0)"},
        {"99999999999.1.2", "V999999.1 (Build 2)"},
    };
    for (const auto &[release, version] : cases) EXPECT_EQ(versionFromRelease(release), version) << release;
    EXPECT_EQ(OperatingSystemName(), "Linux");
    EXPECT_TRUE(OperatingSystemVersion().starts_with("V"));
}

}  // namespace
}  // namespace wzd
