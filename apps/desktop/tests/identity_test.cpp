#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "tv_identity/identity.hpp"

namespace {

// The version is written once, in CMakeLists.txt; the page's package carries
// it by hand, so a release that bumps one and not the other fails here.
TEST(Identity, PagePackageCarriesTheProgramVersion) {
    std::ifstream file(TV_PACKAGE_JSON);
    ASSERT_TRUE(file) << TV_PACKAGE_JSON;
    const auto package = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(package.is_object());
    EXPECT_EQ(package.value("version", ""), identity::VERSION);
}

}  // namespace
