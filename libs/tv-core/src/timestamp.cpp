/*
 * Converts instants to local-time text and parses timestamps with an explicit zone back into
 * instants. Both formatters go through local_parts, which splits an instant into calendar fields
 * and nanoseconds; format_local adds the fraction and the UTC offset, while local_file_stamp
 * leaves both out and uses no colons. parse checks the fixed positions first, then walks through
 * the optional fraction and the required zone, and returns nothing on any mismatch.
 */
#include "tv_core/timestamp.hpp"

#include <ctime>

#include <fmt/format.h>

namespace tv_core::timestamp {

namespace {

namespace chr = std::chrono;

struct LocalParts {
    std::tm tm{};
    long nanos = 0;
};

LocalParts local_parts(Instant at) {
    // Rounds down rather than toward zero, so the nanoseconds are not negative before 1970: half a
    // second before the epoch is second -1 plus 500,000,000.
    const auto seconds = chr::floor<chr::seconds>(at);
    LocalParts parts;
    parts.nanos = static_cast<long>((at - seconds).count());
    const std::time_t t = static_cast<std::time_t>(seconds.time_since_epoch().count());
    localtime_r(&t, &parts.tm);
    return parts;
}

// Picks the shortest of no digits, three, six or nine that loses nothing: 120,000,000 gives
// ".120", but 1,500 needs ".000001500".
std::string fraction(long nanos) {
    if (nanos == 0)
        return {};
    if (nanos % 1'000'000 == 0)
        return fmt::format(".{:03}", nanos / 1'000'000);
    if (nanos % 1'000 == 0)
        return fmt::format(".{:06}", nanos / 1'000);
    return fmt::format(".{:09}", nanos);
}

// Checks the bounds before reading, so callers may pass a position near or past the end.
bool digits(std::string_view s, std::size_t at, std::size_t count) {
    if (at + count > s.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Expects a range that digits() has already accepted; it checks neither bounds nor characters.
int number(std::string_view s, std::size_t at, std::size_t count) {
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

}  // namespace

std::string format_local(Instant at) {
    const LocalParts p = local_parts(at);
    const long offset = p.tm.tm_gmtoff;
    // Hours and minutes are taken from the absolute value so that the sign appears once: -12600
    // seconds gives 3 and 30, written "-03:30".
    const long magnitude = offset < 0 ? -offset : offset;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}{:02}:{:02}", p.tm.tm_year + 1900,
                       p.tm.tm_mon + 1, p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec,
                       fraction(p.nanos), offset < 0 ? '-' : '+', magnitude / 3600,
                       magnitude % 3600 / 60);
}

std::string local_file_stamp(Instant at) {
    const LocalParts p = local_parts(at);
    return fmt::format("{:04}-{:02}-{:02}_{:02}{:02}{:02}", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                       p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec);
}

std::optional<Instant> parse(std::string_view s) {
    // The length test comes first because the separators up to index 16 are read without further
    // checks.
    if (s.size() < 19 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
        !digits(s, 8, 2))
        return std::nullopt;
    if (s[10] != 'T' && s[10] != 't' && s[10] != ' ')
        return std::nullopt;
    if (!digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2))
        return std::nullopt;
    const chr::year_month_day date{chr::year{number(s, 0, 4)},
                                   chr::month{static_cast<unsigned>(number(s, 5, 2))},
                                   chr::day{static_cast<unsigned>(number(s, 8, 2))}};
    const int hour = number(s, 11, 2);
    const int minute = number(s, 14, 2);
    const int second = number(s, 17, 2);
    // ok() refuses days the month does not have, such as 30 February. Second 60 is let through for
    // leap seconds.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    std::size_t at = 19;
    long long nanos = 0;
    if (at < s.size() && s[at] == '.') {
        const std::size_t start = ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            ++at;
        // A dot must be followed by at least one digit.
        if (at == start)
            return std::nullopt;
        // Digits past the ninth are finer than the clock and are dropped.
        for (std::size_t i = 0; i < 9; ++i)
            nanos = nanos * 10 + (start + i < at ? s[start + i] - '0' : 0);
    }

    int offset_minutes = 0;
    if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        // The colon's position is checked against the length before it is read, since the first
        // digits() call only covers the two hour digits.
        if (!digits(s, at + 1, 2) || at + 3 >= s.size() || s[at + 3] != ':' ||
            !digits(s, at + 4, 2))
            return std::nullopt;
        const int oh = number(s, at + 1, 2);
        const int om = number(s, at + 4, 2);
        if (oh > 23 || om > 59)
            return std::nullopt;
        // Minutes east of UTC, subtracted at the end: 12:00+02:00 gives 120 and so 10:00 UTC.
        offset_minutes = (s[at] == '-' ? -1 : 1) * (oh * 60 + om);
        at += 6;
    } else {
        // A time without a zone is refused rather than taken as local or UTC.
        return std::nullopt;
    }
    if (at != s.size())
        return std::nullopt;

    // A leap second counts as the first second of the next minute.
    return Instant{chr::sys_days{date}} + chr::hours{hour} + chr::minutes{minute} +
           chr::seconds{second} + chr::nanoseconds{nanos} - chr::minutes{offset_minutes};
}

Instant now() {
    // The system clock's own tick may be coarser than a nanosecond, so it is converted explicitly.
    return chr::time_point_cast<chr::nanoseconds>(chr::system_clock::now());
}

}  // namespace tv_core::timestamp
