#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tv_core/date.hpp"

namespace tv_core {

enum class RecurringFrequency { weekly, monthly, quarterly, yearly };

// "weekly", "monthly", "quarterly", "yearly".
std::string_view to_string(RecurringFrequency frequency);
// The frequency with exactly that text, or none.
std::optional<RecurringFrequency> frequency_from_string(std::string_view text);

struct RecurringSchedule {
    RecurringFrequency frequency = RecurringFrequency::monthly;
    std::uint32_t interval = 1;              // frequency units between occurrences; 0 counts as 1
    Date start_date;                         // occurrence 0
    std::optional<Date> end_date;            // no occurrence after it
    std::optional<std::uint32_t> max_count;  // occurrences 0 .. max_count - 1 exist
};

// The date of occurrence n, always counted from the start date so month ends do not drift
// (31 January, 28 February, 31 March); none when the schedule has ended there or the date would
// leave the calendar's range.
std::optional<Date> next_occurrence_date(const RecurringSchedule& schedule, std::uint32_t n);

}  // namespace tv_core
