#pragma once

#include <cstdint>
#include <string>

// The whole numbers the forms take as counts, each range and its sentence written here once: a
// count beyond the form's is refused with the form's own sentence, never cut or wrapped.
namespace tv_core::counts {

struct Range {
    std::int64_t min = 0;
    std::int64_t max = 0;

    [[nodiscard]] constexpr bool holds(std::int64_t count) const {
        return count >= min && count <= max;
    }
    // "Enter a whole number from 1 to 365", as the page's field says it.
    [[nodiscard]] std::string sentence() const {
        return "Enter a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    }
};

// Days of payment terms, of a quote's validity and of a recurring invoice's payment due: ten years
// is plenty, and a due date stays within the calendar.
inline constexpr Range DAYS{0, 3650};
// A recurring invoice's "Repeat every", and how many backups are kept.
inline constexpr Range UP_TO_365{1, 365};
// A recurring invoice's "Stop after".
inline constexpr Range UP_TO_9999{1, 9999};

}  // namespace tv_core::counts
