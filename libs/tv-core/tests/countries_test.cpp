/*
 * Runs a table of codes through find_country_preset and expects either no preset or the preset's
 * stored spelling: "gb" finds "GB", while " GB" finds nothing because spaces aren't trimmed.
 */
#include <gtest/gtest.h>

#include "tv_core/countries.hpp"

namespace {

TEST(CountryPresets, LookUpByCodeWithoutRegardToAsciiCase) {
    struct Case {
        const char* code;
        const char* found;  // null: no preset
    };
    const Case cases[] = {{"GB", "GB"},    {"gb", "GB"},  {"Other", "OTHER"},
                          {"XX", nullptr}, {"", nullptr}, {" GB", nullptr}};
    for (const auto& c : cases) {
        const auto* p = tv_core::find_country_preset(c.code);
        if (c.found == nullptr) {
            EXPECT_EQ(p, nullptr) << c.code;
        } else {
            // ASSERT stops here because the next line dereferences p.
            ASSERT_NE(p, nullptr) << c.code;
            EXPECT_EQ(p->code, c.found);
        }
    }
}

}  // namespace
