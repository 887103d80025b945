/*
 * Checks dates from strict text parsing through part access and ordering to day and month steps
 * and a replaceable current day. Dates mostly enter through Date::parse and leave through
 * to_string, so a table row reads as input and output. Both step tables share StepCase, where a
 * null expectation means the step must be refused.
 */
#include "tv_core/date.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_core::Date;

// Takes the value without a check, so pass only text that is known to parse.
Date date(const std::string& text) {
    return Date::parse(text).value();
}

TEST(Date, ParsesStrictYearMonthDayWithCalendarCheck) {
    for (const char* text :
         {"2024-02-29", "2023-12-31", "0000-01-01", "9999-12-31", "2025-01-01"}) {
        auto d = Date::parse(text);
        ASSERT_TRUE(d.has_value()) << text;
        EXPECT_EQ(d->to_string(), text);
    }
    // Near misses: 2023 has no 29 February, and single digits, outer spaces, a sign or full-width
    // digits in the year are refused rather than tolerated.
    for (const char* text :
         {"", "2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10", "2024-01-00", "2024-1-05",
          "2024-01-5", "24-01-05", " 2024-02-01", "2024-02-01 ", "2024/02/01", "2024-02-01T10:00",
          "+024-02-01", "２０２４-02-01", "20240201", "2024-0a-01"}) {
        auto d = Date::parse(text);
        ASSERT_FALSE(d.has_value()) << text;
        // The message repeats the input untouched, so " 2024-02-01" keeps its leading space.
        EXPECT_EQ(d.error().message, std::string("Invalid date: ") + text);
        EXPECT_EQ(d.error().kind, tv_core::CoreErrorKind::invalid_date);
    }
}

TEST(Date, ExposesPartsAndOrdersChronologically) {
    const Date d = date("2024-03-05");
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 3u);
    EXPECT_EQ(d.day(), 5u);
    EXPECT_LT(date("2023-12-31"), date("2024-01-01"));
    EXPECT_EQ(date("2024-01-01").days_since_epoch() - date("2023-12-31").days_since_epoch(), 1);
    EXPECT_EQ(Date{}.to_string(), "1970-01-01");
    // Years are padded to four digits with the minus sign in front of the padding: 12 gives "0012"
    // and -44 gives "-0044".
    EXPECT_EQ(Date::from_ymd(12, 1, 2)->to_string(), "0012-01-02");
    EXPECT_EQ(Date::from_ymd(-44, 3, 15)->to_string(), "-0044-03-15");
    EXPECT_EQ(Date::from_chrono(d.to_chrono()).value(), d);
}

struct StepCase {
    const char* start;
    std::int64_t count;
    const char* expected;  // nullptr: out of range
};

TEST(Date, AddsDays) {
    // 2024 is a leap year, so 366 days from 1 January reach the next 1 January. The INT64 limits
    // must fail instead of wrapping, and 20,000,000 days are about 54,750 years, past 32767, the
    // last std::chrono::year.
    const std::vector<StepCase> cases = {
        {"2024-02-28", 1, "2024-02-29"},     {"2024-02-28", 2, "2024-03-01"},
        {"2025-01-01", -1, "2024-12-31"},    {"2024-03-05", 0, "2024-03-05"},
        {"2024-01-01", 366, "2025-01-01"},   {"9999-12-31", 1, "10000-01-01"},
        {"2024-01-01", INT64_MAX, nullptr},  {"2024-01-01", INT64_MIN, nullptr},
        {"2024-01-01", 20'000'000, nullptr},
    };
    for (const auto& c : cases) {
        auto r = date(c.start).add_days(c.count);
        if (c.expected == nullptr) {
            EXPECT_FALSE(r.has_value()) << c.start << " + " << c.count;
        } else {
            ASSERT_TRUE(r.has_value()) << c.start << " + " << c.count;
            EXPECT_EQ(r->to_string(), c.expected);
        }
    }
}

TEST(Date, AddsCalendarMonthsClampingToTheLastDay) {
    // The day is clamped once, from the start date: 31 January 2025 plus 2 months is 31 March, not
    // the 28th that two single steps through February would give.
    const std::vector<StepCase> cases = {
        {"2025-01-31", 1, "2025-02-28"},    {"2024-01-31", 1, "2024-02-29"},
        {"2025-01-31", 2, "2025-03-31"},    {"2025-01-31", 3, "2025-04-30"},
        {"2024-02-29", 12, "2025-02-28"},   {"2024-02-29", 48, "2028-02-29"},
        {"2023-11-30", 3, "2024-02-29"},    {"2024-03-31", -1, "2024-02-29"},
        {"2024-01-15", -13, "2022-12-15"},  {"2024-05-10", 0, "2024-05-10"},
        {"0000-01-31", -1, "-0001-12-31"},  {"2024-01-01", INT64_MAX, nullptr},
        {"2024-01-01", INT64_MIN, nullptr}, {"2024-01-01", 12 * 40'000, nullptr},
    };
    for (const auto& c : cases) {
        auto r = date(c.start).add_months(c.count);
        if (c.expected == nullptr) {
            EXPECT_FALSE(r.has_value()) << c.start << " + " << c.count;
        } else {
            ASSERT_TRUE(r.has_value()) << c.start << " + " << c.count;
            EXPECT_EQ(r->to_string(), c.expected) << c.start << " + " << c.count;
        }
    }
}

// Each guard puts back what was in force before it, so leaving the inner scope returns to
// 2024-03-05 and not to the clock.
TEST(Date, TodayCanBeFixedAndGuardsNest) {
    const Date real = tv_core::today();
    {
        tv_core::FixedToday fixed(date("2024-03-05"));
        EXPECT_EQ(tv_core::today().to_string(), "2024-03-05");
        {
            tv_core::FixedToday inner(date("1999-12-31"));
            EXPECT_EQ(tv_core::today().to_string(), "1999-12-31");
        }
        EXPECT_EQ(tv_core::today().to_string(), "2024-03-05");
    }
    // Back to the local clock (allowing for a midnight between the two reads).
    const auto after = tv_core::today().days_since_epoch() - real.days_since_epoch();
    EXPECT_TRUE(after == 0 || after == 1);
}

}  // namespace
