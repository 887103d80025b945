#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Local date-times with their UTC offset, as the backup writes and the
// scheduler reads them (RFC 3339).
namespace tv_core::timestamp {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2026-03-07T09:15:02.500+01:00": the local time at `at`, the fraction only
// when the seconds are not whole (3, 6 or 9 digits, the fewest that show it
// exactly), the offset always ±HH:MM ("+00:00" in UTC, never "Z").
[[nodiscard]] std::string format_local(Instant at);

// The local time at `at` as "YYYY-MM-DD_HHMMSS", the form archive names carry.
[[nodiscard]] std::string local_file_stamp(Instant at);

// Reads an RFC 3339 date-time: YYYY-MM-DD, 'T', 't' or ' ', HH:MM:SS (60 as a
// leap second), an optional fraction after '.', then 'Z', 'z' or ±HH:MM.
// None for an impossible date or time, an offset of a day or more, or
// anything after the offset.
[[nodiscard]] std::optional<Instant> parse(std::string_view text);

// The clock now, at the precision the system gives.
[[nodiscard]] Instant now();

}  // namespace tv_core::timestamp
