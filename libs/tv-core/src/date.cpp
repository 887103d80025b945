/*
 * Builds, reads, writes and shifts calendar dates, returning an error instead of an impossible or
 * out-of-range date. Day arithmetic goes through a count of days since 1970-01-01, month
 * arithmetic through a count of months. today reads the system clock unless a FixedToday has
 * pinned the day in an atomic that all threads share.
 */
#include "tv_core/date.hpp"

#include <atomic>
#include <ctime>
#include <limits>

#include <fmt/format.h>

namespace tv_core {

namespace {

namespace chr = std::chrono;

CoreError out_of_range() {
    return {CoreErrorKind::invalid_date, "Date out of range"};
}

// Marks that no day is pinned; it lies far below MIN_DAY, so no real date can be mistaken for it.
constexpr std::int64_t NO_FIXED_DAY = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> g_fixed_day{NO_FIXED_DAY};

constexpr std::int64_t days_of(chr::year_month_day ymd) {
    return chr::sys_days{ymd}.time_since_epoch().count();
}
constexpr std::int64_t MIN_DAY = days_of(chr::year{Date::min_year} / chr::January / 1);
constexpr std::int64_t MAX_DAY = days_of(chr::year{Date::max_year} / chr::December / 31);

// Reads two characters without a bounds check, so parse tests the length first.
bool two_digits(std::string_view s, std::size_t at) {
    return s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' && s[at + 1] <= '9';
}

unsigned digits_value(std::string_view s, std::size_t at, std::size_t count) {
    unsigned v = 0;
    for (std::size_t i = at; i < at + count; ++i)
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    return v;
}

}  // namespace

std::expected<Date, CoreError> Date::from_ymd(int year, unsigned month, unsigned day) {
    // The limits are tested on the plain integers because chrono's month and day hold only small
    // values, and a larger number might not survive the conversion. A day such as 31 April passes
    // here and is refused by from_chrono.
    if (year < min_year || year > max_year || month < 1 || month > 12 || day < 1 || day > 31)
        return std::unexpected(CoreError{CoreErrorKind::invalid_date, "Invalid date"});
    return from_chrono(chr::year{year} / chr::month{month} / chr::day{day});
}

std::expected<Date, CoreError> Date::from_chrono(chr::year_month_day ymd) {
    if (!ymd.ok())
        return std::unexpected(CoreError{CoreErrorKind::invalid_date, "Invalid date"});
    return Date(ymd);
}

std::expected<Date, CoreError> Date::parse(std::string_view text) {
    // The length test must come first, since the tests after it index up to position 9.
    const bool shape = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                       two_digits(text, 0) && two_digits(text, 2) && two_digits(text, 5) &&
                       two_digits(text, 8);
    if (shape) {
        auto date = from_ymd(static_cast<int>(digits_value(text, 0, 4)), digits_value(text, 5, 2),
                             digits_value(text, 8, 2));
        // A well-formed but impossible date such as 2023-02-30 falls through to the error below,
        // which quotes the text.
        if (date)
            return date;
    }
    return std::unexpected(
        CoreError{CoreErrorKind::invalid_date, "Invalid date: " + std::string(text)});
}

std::expected<Date, CoreError> Date::from_days(std::int64_t days_since_epoch) {
    if (days_since_epoch < MIN_DAY || days_since_epoch > MAX_DAY)
        return std::unexpected(out_of_range());
    return Date(chr::year_month_day{chr::sys_days{chr::days{days_since_epoch}}});
}

std::int64_t Date::days_since_epoch() const {
    return days_of(ymd_);
}

std::string Date::to_string() const {
    const int y = year();
    // The sign is written apart so that the year keeps four digits: year -5 gives -0005, where
    // padding the signed number would give -005.
    if (y < 0)
        return fmt::format("-{:04}-{:02}-{:02}", -y, month(), day());
    return fmt::format("{:04}-{:02}-{:02}", y, month(), day());
}

std::expected<Date, CoreError> Date::add_days(std::int64_t days) const {
    const std::int64_t start = days_since_epoch();
    // Compare before adding so that no sum can overflow.
    if (days > MAX_DAY - start || days < MIN_DAY - start)
        return std::unexpected(out_of_range());
    return from_days(start + days);
}

std::expected<Date, CoreError> Date::add_months(std::int64_t months) const {
    // Months are counted from January of year 0, so January 2024 is 2024 * 12 + 0 = 24288. The
    // limits below are compared before adding, so the sum cannot overflow.
    const std::int64_t index = static_cast<std::int64_t>(year()) * 12 + (month() - 1);
    constexpr std::int64_t MIN_INDEX = static_cast<std::int64_t>(min_year) * 12;
    constexpr std::int64_t MAX_INDEX = static_cast<std::int64_t>(max_year) * 12 + 11;
    if (months > MAX_INDEX - index || months < MIN_INDEX - index)
        return std::unexpected(out_of_range());
    const std::int64_t target = index + months;
    // Floor division: month indexes before year 0 are negative.
    const std::int64_t target_year = target >= 0 ? target / 12 : -((-target + 11) / 12);
    // Index -1 gives year -((1 + 11) / 12) = -1 and month -1 + 12 + 1 = 12, the December before
    // year 0.
    const auto target_month = static_cast<unsigned>(target - target_year * 12 + 1);
    const chr::year_month ym{chr::year{static_cast<int>(target_year)}, chr::month{target_month}};
    const chr::day last = (ym / chr::last).day();
    // The day is cut to the target month's last: 31 January 2024 plus one month is 29 February.
    return from_chrono(ym / std::min(ymd_.day(), last));
}

Date today() {
    const std::int64_t fixed = g_fixed_day.load(std::memory_order_acquire);
    if (fixed != NO_FIXED_DAY)
        return Date::from_days(fixed).value_or(Date{});
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        auto date = Date::from_ymd(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                   static_cast<unsigned>(local.tm_mday));
        if (date)
            return *date;
    }
    // Reached only when the local date cannot be had; the day is then the one in UTC.
    const auto utc_day = chr::floor<chr::days>(chr::system_clock::now());
    return Date::from_days(utc_day.time_since_epoch().count()).value_or(Date{});
}

FixedToday::FixedToday(Date date) {
    // Pins the day and fetches the earlier pin in one atomic step. The destructor puts that one
    // back, so nested objects work as long as they end in reverse order of creation.
    const std::int64_t before =
        g_fixed_day.exchange(date.days_since_epoch(), std::memory_order_acq_rel);
    if (before != NO_FIXED_DAY)
        previous_ = Date::from_days(before).value_or(Date{});
}

FixedToday::~FixedToday() {
    g_fixed_day.store(previous_ ? previous_->days_since_epoch() : NO_FIXED_DAY,
                      std::memory_order_release);
}

}  // namespace tv_core
