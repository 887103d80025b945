#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tv_core/error.hpp"

namespace tv_core {

// A calendar date of the proleptic Gregorian calendar, years -32767 to 32767 (the range of
// std::chrono::year). Documents carry dates as "YYYY-MM-DD" text.
class Date {
  public:
    static constexpr int min_year = -32767;
    static constexpr int max_year = 32767;

    constexpr Date() = default;  // 1970-01-01

    // Fails (CoreErrorKind::invalid_date) for a day the month lacks or a year out of range.
    [[nodiscard]] static std::expected<Date, CoreError> from_ymd(int year, unsigned month,
                                                                 unsigned day);
    // Exactly four digits, '-', two digits, '-', two digits, naming a real date: "2024-02-29"
    // reads, "2023-02-29", "2024-2-9", " 2024-02-01" and "2024-02-01T00" do not.
    [[nodiscard]] static std::expected<Date, CoreError> parse(std::string_view text);
    [[nodiscard]] static std::expected<Date, CoreError> from_chrono(
        std::chrono::year_month_day ymd);
    [[nodiscard]] static std::expected<Date, CoreError> from_days(std::int64_t days_since_epoch);

    int year() const { return static_cast<int>(ymd_.year()); }
    unsigned month() const { return static_cast<unsigned>(ymd_.month()); }
    unsigned day() const { return static_cast<unsigned>(ymd_.day()); }
    std::chrono::year_month_day to_chrono() const { return ymd_; }
    // Days since 1970-01-01 (negative before it); the difference of two dates in days.
    std::int64_t days_since_epoch() const;

    // "YYYY-MM-DD", the year with at least four digits (a minus sign before negative years).
    std::string to_string() const;

    // The date `days` later (earlier when negative); fails when it leaves the range.
    [[nodiscard]] std::expected<Date, CoreError> add_days(std::int64_t days) const;
    // The same day `months` calendar months later; a day the target month lacks becomes its last
    // day (31 January + 1 month is 28 or 29 February). Fails when it leaves the range.
    [[nodiscard]] std::expected<Date, CoreError> add_months(std::int64_t months) const;

    friend bool operator==(const Date&, const Date&) = default;
    friend std::strong_ordering operator<=>(const Date& a, const Date& b) {
        return a.days_since_epoch() <=> b.days_since_epoch();
    }

  private:
    explicit constexpr Date(std::chrono::year_month_day ymd) : ymd_(ymd) {}

    std::chrono::year_month_day ymd_{std::chrono::year{1970}, std::chrono::January,
                                     std::chrono::day{1}};
};

// Today: the calendar date of the local time zone now, or the fixed date a test has set.
Date today();

// Makes today() return `date` until the guard ends (tests of overdue days and schedules);
// guards nest, and each restores what was in force before it.
class FixedToday {
  public:
    explicit FixedToday(Date date);
    ~FixedToday();
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;

  private:
    std::optional<Date> previous_;
};

}  // namespace tv_core
