/*
 * Checks how a numbering pattern, a counter and a date become a document number, and how a pattern
 * is tested for a counter. format_number replaces the tokens it knows and copies everything else
 * unchanged, while has_counter looks at the raw text without rendering it.
 */
#include "tv_core/numbering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_core::Date;
using tv_core::numbering::format_number;
using tv_core::numbering::has_counter;

struct PatternCase {
    const char* pattern;
    std::int64_t counter;
    const char* date;
    const char* expected;
};

TEST(Numbering, RendersTokensAndCopiesEverythingElse) {
    // The number of # signs is a minimum width that includes the minus sign, so -5 in {###} is
    // -05, and longer counters aren't cut. Tokens must match exactly, in uppercase, with both
    // braces. An unknown or unclosed one stays as written, and the {N} inside {{N}} isn't
    // replaced.
    const std::vector<PatternCase> cases = {
        {"INV-{####}", 42, "2024-03-05", "INV-0042"},
        {"INV-{####}", 12345, "2024-03-05", "INV-12345"},
        {"{N}", 7, "2024-03-05", "7"},
        {"{#}", 7, "2024-03-05", "7"},
        {"{###}", -5, "2024-03-05", "-05"},
        {"{N}", -5, "2024-03-05", "-5"},
        {"{##}", INT64_MIN, "2024-03-05", "-9223372036854775808"},
        {"{YYYY}/{MM}/{DD}-{N}", 3, "2024-03-05", "2024/03/05-3"},
        {"{YY}", 1, "2009-12-01", "09"},
        {"{YYYY}", 1, "0042-01-01", "0042"},
        {"{N}-{N}-{YY}{YY}", 8, "2024-03-05", "8-8-2424"},
        {"{yyyy}-{N}", 1, "2024-03-05", "{yyyy}-1"},
        {"{n}{M}{D}{Y}{YYY}", 1, "2024-03-05", "{n}{M}{D}{Y}{YYY}"},
        {"{}", 1, "2024-03-05", "{}"},
        {"{#A#}", 1, "2024-03-05", "{#A#}"},
        {"INV-{N", 1, "2024-03-05", "INV-{N"},
        {"}{N}{", 2, "2024-03-05", "}2{"},
        {"{{N}}", 2, "2024-03-05", "{{N}}"},
        {"A{N}B{#x}C{", 4, "2024-03-05", "A4B{#x}C{"},
        {"Facture n° {N} – été", 9, "2024-03-05", "Facture n° 9 – été"},
        {"PLAIN", 99, "2024-03-05", "PLAIN"},
        {"", 99, "2024-03-05", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.pattern, c.counter, Date::parse(c.date).value()), c.expected)
            << c.pattern;
    }
}

TEST(Numbering, PadsToEveryHashSignOfALongRun) {
    // 70000 is more than 16 bits can hold; a width kept in 16 bits would wrap to 4464.
    const std::string hashes(70000, '#');
    const std::string out = format_number("{" + hashes + "}", 5, Date{});
    EXPECT_EQ(out.size(), 70000u);
    EXPECT_EQ(out.back(), '5');
}

TEST(Numbering, HasCounterTestsTheRawText) {
    // An opening brace with # is enough here, so {#x} counts although format_number copies it as
    // plain text.
    for (const char* p : {"INV-{N}", "Q{##}", "X-{#x}", "{#"})
        EXPECT_TRUE(has_counter(p)) << p;
    for (const char* p : {"INV-", "{n}", "{ # }", "INV-{YYYY}", "{N", "N}", ""})
        EXPECT_FALSE(has_counter(p)) << p;
}

}  // namespace
