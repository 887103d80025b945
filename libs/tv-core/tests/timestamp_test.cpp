/*
 * Checks that instants are written as local date-time text and read back, and that malformed text
 * is refused. Writing depends on the process's time zone, so those tests hold an InZone while they
 * call the formatter; the parsing tests need none, because each accepted text carries its own
 * offset. The TZ variable is shared by the whole process, so these tests must not run in parallel
 * threads.
 */
#include "tv_core/timestamp.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using namespace std::chrono;
using tv_core::timestamp::Instant;

// Runs the case in the named zone and restores the process's zone afterwards.
class InZone {
  public:
    explicit InZone(const char* zone) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ.
        tzset();
    }
    ~InZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Empty when TZ was unset, which differs from TZ set to an empty text.
    std::optional<std::string> previous_;
};

Instant utc(int y, unsigned m, unsigned d, int hh, int mm, int ss, long long ns = 0) {
    return Instant{sys_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} + seconds{ss} +
           nanoseconds{ns};
}

TEST(Timestamp, WritesLocalTimeWithNumericOffsetAndFewestFractionDigits) {
    struct Case {
        const char* zone;
        Instant at;
        const char* text;
    };
    // POSIX zone texts count hours west of UTC, so CET-1 is one hour ahead. Fractions come in
    // groups of three digits: 120'000 ns needs six, 7 ns needs nine. In the last row 02:00 less
    // 3:30 falls in the previous year.
    const Case cases[] = {
        {"UTC0", utc(2026, 3, 7, 8, 15, 2), "2026-03-07T08:15:02+00:00"},
        {"CET-1", utc(2026, 3, 7, 8, 15, 2, 500'000'000), "2026-03-07T09:15:02.500+01:00"},
        {"UTC0", utc(2026, 3, 7, 8, 15, 2, 120'000), "2026-03-07T08:15:02.000120+00:00"},
        {"UTC0", utc(2026, 3, 7, 8, 15, 2, 7), "2026-03-07T08:15:02.000000007+00:00"},
        {"<-0330>3:30", utc(2026, 1, 1, 2, 0, 0), "2025-12-31T22:30:00-03:30"},
    };
    for (const auto& c : cases) {
        InZone zone(c.zone);
        EXPECT_EQ(tv_core::timestamp::format_local(c.at), c.text) << c.zone;
        EXPECT_EQ(tv_core::timestamp::parse(c.text), c.at) << c.text;
    }
}

TEST(Timestamp, FileStampIsLocalDateAndTimeToTheSecond) {
    InZone zone("CET-1");
    // The 999 ms are cut off, not rounded up to second 03.
    EXPECT_EQ(tv_core::timestamp::local_file_stamp(utc(2026, 3, 7, 8, 15, 2, 999'000'000)),
              "2026-03-07_091502");
}

TEST(Timestamp, ReadsTheVariantsOfTheForm) {
    const Instant base = utc(2026, 3, 7, 9, 15, 2);
    struct Case {
        const char* text;
        Instant at;
    };
    // Offsets are subtracted: 04:45:02-04:30 is 09:15:02 UTC. A tenth fraction digit is dropped,
    // and second 60 rolls over into the next minute, here the new year.
    const Case cases[] = {
        {"2026-03-07T09:15:02Z", base},
        {"2026-03-07t09:15:02z", base},
        {"2026-03-07 09:15:02+00:00", base},
        {"2026-03-07T10:15:02+01:00", base},
        {"2026-03-07T04:45:02-04:30", base},
        {"2026-03-07T09:15:02.5Z", base + milliseconds{500}},
        {"2026-03-07T09:15:02.1234567891Z", base + nanoseconds{123'456'789}},
        {"2016-12-31T23:59:60Z", utc(2017, 1, 1, 0, 0, 0)},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tv_core::timestamp::parse(c.text), c.at) << c.text;
}

TEST(Timestamp, RefusesWhatIsNotAFullDateTime) {
    // Second 60 is accepted above, but 61 is not; the offset is required and needs its colon.
    for (const char* text :
         {"", "2026-03-07", "2026-03-07T09:15:02", "2026-03-07T09:15Z", "2026-03-07X09:15:02Z",
          "2023-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-03-07T24:00:00Z",
          "2026-03-07T09:60:00Z", "2026-03-07T09:15:61Z", "2026-03-07T09:15:02.Z",
          "2026-03-07T09:15:02+24:00", "2026-03-07T09:15:02+01:60", "2026-03-07T09:15:02+0100",
          "2026-03-07T09:15:02Z ", "2026-03-07T09:15:02+01:00x", "2026-3-07T09:15:02Z",
          "yesterday at nine"}) {
        EXPECT_EQ(tv_core::timestamp::parse(text), std::nullopt) << text;
    }
}

}  // namespace
