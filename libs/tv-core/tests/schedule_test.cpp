/*
 * Checks the date of the nth occurrence of a recurring schedule and the text names of its
 * frequencies. next_occurrence_date takes the schedule and a number counted from 0, and gives no
 * date once the end date, the maximum count or the calendar is passed. The tables hold both kinds
 * of outcome, with a null expected text for no date.
 */
#include "tv_core/schedule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using tv_core::Date;
using tv_core::next_occurrence_date;
using tv_core::RecurringFrequency;
using tv_core::RecurringSchedule;

Date d(const char* text) {
    return Date::parse(text).value();
}

// Leaving out the end date or the count leaves the schedule without that limit.
RecurringSchedule every(RecurringFrequency frequency, std::uint32_t interval, Date start,
                        std::optional<Date> end = std::nullopt,
                        std::optional<std::uint32_t> max_count = std::nullopt) {
    return RecurringSchedule{frequency, interval, start, end, max_count};
}

struct OccurrenceCase {
    RecurringSchedule schedule;
    std::uint32_t n;
    const char* expected;  // nullptr: no date
};

TEST(Schedule, StepsFromTheStartDate) {
    using F = RecurringFrequency;
    // Each date is reckoned from the start, not from the one before: a start on January 31 gives
    // February 28 and then March 31 again, where chained steps would stay on the 28th. An interval
    // of 0 works as 1. Since n starts at 0, a maximum of 3 allows n up to 2, and the end date
    // itself is still allowed. The largest weekly case asks for about 1.3e20 days, more than 64
    // bits hold.
    const std::vector<OccurrenceCase> cases = {
        {every(F::weekly, 1, d("2025-01-01")), 0, "2025-01-01"},
        {every(F::monthly, 1, d("2025-01-01")), 0, "2025-01-01"},
        {every(F::quarterly, 1, d("2025-01-01")), 0, "2025-01-01"},
        {every(F::yearly, 1, d("2025-01-01")), 0, "2025-01-01"},
        {every(F::monthly, 1, d("2025-01-31")), 1, "2025-02-28"},
        {every(F::monthly, 1, d("2025-01-31")), 2, "2025-03-31"},
        {every(F::monthly, 1, d("2025-01-31")), 3, "2025-04-30"},
        {every(F::quarterly, 1, d("2023-11-30")), 1, "2024-02-29"},
        {every(F::monthly, 2, d("2025-01-15")), 3, "2025-07-15"},
        {every(F::weekly, 2, d("2025-01-01")), 1, "2025-01-15"},
        {every(F::weekly, 0, d("2025-01-01")), 1, "2025-01-08"},
        {every(F::monthly, 0, d("2025-01-15")), 2, "2025-03-15"},
        {every(F::yearly, 1, d("2024-02-29")), 1, "2025-02-28"},
        {every(F::yearly, 1, d("2024-02-29")), 4, "2028-02-29"},
        {every(F::yearly, 3, d("2024-06-01")), 2, "2030-06-01"},
        {every(F::monthly, 1, d("2025-01-15"), std::nullopt, 3), 2, "2025-03-15"},
        {every(F::monthly, 1, d("2025-01-15"), d("2099-01-01"), 3), 3, nullptr},
        {every(F::monthly, 1, d("2025-01-15"), std::nullopt, 0), 0, nullptr},
        {every(F::monthly, 1, d("2025-01-15"), d("2025-03-15")), 2, "2025-03-15"},
        {every(F::monthly, 1, d("2025-01-15"), d("2025-03-15")), 3, nullptr},
        {every(F::monthly, 1, d("2025-01-15"), d("2025-01-14")), 0, nullptr},
        // Far beyond the calendar: no date rather than a wrapped one.
        {every(F::weekly, 4294967295u, d("2025-01-01")), 4294967295u, nullptr},
        {every(F::yearly, 1, d("2025-01-01")), 40000, nullptr},
        {every(F::monthly, 100000, d("2025-01-01")), 100, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = next_occurrence_date(c.schedule, c.n);
        if (c.expected == nullptr) {
            EXPECT_FALSE(r.has_value()) << c.schedule.start_date.to_string() << " n=" << c.n;
        } else {
            // Ends the test before an empty result is dereferenced.
            ASSERT_TRUE(r.has_value()) << c.schedule.start_date.to_string() << " n=" << c.n;
            EXPECT_EQ(r->to_string(), c.expected)
                << c.schedule.start_date.to_string() << " n=" << c.n;
        }
    }
}

TEST(Schedule, FrequencyTexts) {
    // Writing a frequency and reading it back must give the same one. Reading is case-sensitive,
    // so "Monthly" gives nothing.
    for (auto f : {RecurringFrequency::weekly, RecurringFrequency::monthly,
                   RecurringFrequency::quarterly, RecurringFrequency::yearly})
        EXPECT_EQ(tv_core::frequency_from_string(tv_core::to_string(f)), f);
    EXPECT_EQ(tv_core::to_string(RecurringFrequency::quarterly), "quarterly");
    EXPECT_FALSE(tv_core::frequency_from_string("Monthly").has_value());
    EXPECT_FALSE(tv_core::frequency_from_string("").has_value());
}

}  // namespace
