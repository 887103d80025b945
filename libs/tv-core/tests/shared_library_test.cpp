#include "tv_core/shared_library.hpp"

#include <gtest/gtest.h>

namespace tv_core {
namespace {

// The math library is part of every system the program runs on.
TEST(SharedLibrary, GivesTheLibrarysOwnFunction) {
    SharedLibrary math("libm.so.6");
    auto* cosine = math.function<double(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(math.function<double(double)>("cos"), cosine);  // opened once
}

TEST(SharedLibrary, AMissingLibraryOrNameGivesNoFunction) {
    SharedLibrary missing("libtallyvane-no-such-library.so.0");
    EXPECT_EQ(missing.symbol("cos"), nullptr);
    EXPECT_EQ(missing.symbol("cos"), nullptr);  // and stays missing
    SharedLibrary math("libm.so.6");
    EXPECT_EQ(math.symbol("tallyvane_no_such_function"), nullptr);
}

double no_cosine(double) {
    return -2.0;
}

// The stand-in answers only for what cannot be found.
TEST(SharedLibrary, AStandInTakesOnlyAMissingFunctionsPlace) {
    SharedLibrary math("libm.so.6");
    EXPECT_EQ(math.function<double(double)>("cos", no_cosine)(0.0), 1.0);
    EXPECT_EQ(math.function<double(double)>("tallyvane_no_such_function", no_cosine), no_cosine);
    SharedLibrary missing("libtallyvane-no-such-library.so.0");
    EXPECT_EQ(missing.function<double(double)>("cos", no_cosine), no_cosine);
}

}  // namespace
}  // namespace tv_core
