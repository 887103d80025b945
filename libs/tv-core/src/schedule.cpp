/*
 * Computes the date of the nth occurrence of a recurring schedule and converts frequencies to and
 * from their text names. Each date is reckoned directly from start_date as n times the interval,
 * in weeks or months, so no earlier occurrence has to be computed first. An empty result means
 * that the count, the end date or the calendar range has been passed.
 */
#include "tv_core/schedule.hpp"

#include <algorithm>
#include <array>

namespace tv_core {

namespace {

// Both conversions search this one table, so a new frequency needs a row here as well as a case in
// next_occurrence_date.
constexpr std::array<std::pair<std::string_view, RecurringFrequency>, 4> FREQUENCIES = {{
    {"weekly", RecurringFrequency::weekly},
    {"monthly", RecurringFrequency::monthly},
    {"quarterly", RecurringFrequency::quarterly},
    {"yearly", RecurringFrequency::yearly},
}};

}  // namespace

std::string_view to_string(RecurringFrequency frequency) {
    for (const auto& [text, value] : FREQUENCIES)
        if (value == frequency)
            return text;
    return {};
}

std::optional<RecurringFrequency> frequency_from_string(std::string_view text) {
    for (const auto& [name, value] : FREQUENCIES)
        if (name == text)
            return value;
    return std::nullopt;
}

std::optional<Date> next_occurrence_date(const RecurringSchedule& schedule, std::uint32_t n) {
    // n counts from zero: with max_count 3, occurrences 0, 1 and 2 exist and 3 does not.
    if (schedule.max_count && n >= *schedule.max_count)
        return std::nullopt;
    // Both factors are below 2^32, so the product fits in 64 unsigned bits. Beyond the bound no
    // date is representable (the calendar spans about 24 million days), and below it the
    // multiples cannot wrap.
    const std::uint64_t product = std::uint64_t{n} * std::max<std::uint32_t>(schedule.interval, 1);
    constexpr std::uint64_t BEYOND_ANY_DATE = 100'000'000;
    if (product > BEYOND_ANY_DATE)
        return std::nullopt;
    const auto steps = static_cast<std::int64_t>(product);
    // Starts out as an error, so a frequency that matches no case ends in an empty result.
    std::expected<Date, CoreError> candidate =
        std::unexpected(CoreError{CoreErrorKind::invalid_date, "Date out of range"});
    switch (schedule.frequency) {
        case RecurringFrequency::weekly:
            candidate = schedule.start_date.add_days(7 * steps);
            break;
        case RecurringFrequency::monthly:
            candidate = schedule.start_date.add_months(steps);
            break;
        case RecurringFrequency::quarterly:
            // With interval 2 and n 3, steps is 6, which makes 18 months.
            candidate = schedule.start_date.add_months(3 * steps);
            break;
        case RecurringFrequency::yearly:
            candidate = schedule.start_date.add_months(12 * steps);
            break;
    }
    if (!candidate)
        return std::nullopt;
    // An occurrence that falls on end_date itself still counts.
    if (schedule.end_date && *candidate > *schedule.end_date)
        return std::nullopt;
    return *candidate;
}

}  // namespace tv_core
