#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_core/counts.hpp"
#include "tv_core/date.hpp"
#include "tv_core/document_input.hpp"
#include "tv_core/json_fields.hpp"
#include "tv_core/schedule.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"

// Recurring invoice profiles and the record of their occurrences. Every
// function that takes a Connection& runs under the caller's lock.
namespace tv_db::recurring {

// The "Repeat every" and "Stop after" a profile takes.
inline constexpr tv_core::counts::Range INTERVALS = tv_core::counts::UP_TO_365;
inline constexpr tv_core::counts::Range COUNTS = tv_core::counts::UP_TO_9999;

// A recurring profile as entered. The command reads it with the defaults
// below; save_profile checks and cleans it.
struct ProfileInput {
    std::int64_t customer_id = 0;
    std::string name;
    std::string frequency;      // "weekly", "monthly", "quarterly" or "yearly", exactly
    std::int64_t interval = 1;  // within INTERVALS
    std::string start_date;     // YYYY-MM-DD, blanks around it allowed
    std::optional<std::string> end_date;
    std::optional<std::int64_t> max_count;  // within COUNTS
    std::int64_t due_days = 0;
    bool auto_send = false;
    bool mark_sent = false;
    bool active = false;
    tv_core::DocumentInput template_;  // the invoice every occurrence issues

    // An object; missing members keep the defaults above ("struct ProfileInput").
    [[nodiscard]] static tv_core::json::Result<ProfileInput> from_value(
        const tv_core::json::Json& value);
};

// The schedule of a profile row; fails only with "Invalid frequency" or
// "Invalid date: {}". A bad end date or count is dropped silently.
[[nodiscard]] std::expected<tv_core::RecurringSchedule, DbError> parse_schedule(
    const nlohmann::json& row);

// The row with "next_date": the date of occurrence `next_index`, or null once
// the schedule has ended. A row whose schedule does not parse comes back as it was.
[[nodiscard]] nlohmann::json with_next_run(nlohmann::json row);

// The compact JSON text a template is stored as, every member written in its
// fixed order (absent values as null). Never fails.
[[nodiscard]] std::string write_template_json(const tv_core::DocumentInput& input);

// The stored template read back, accepting only the forms the writer writes
// (plus missing members). The error's text is not shown to anyone.
[[nodiscard]] std::expected<tv_core::DocumentInput, DbError> template_from_value(
    nlohmann::json value);

// The business's profiles with customer_name, generated_count and next_date:
// active ones first, then by name (byte order).
[[nodiscard]] std::expected<JsonRows, DbError> list_profiles(Connection& conn,
                                                             std::int64_t business_id);
// next_date is there unless the schedule does not parse (with_next_run).
inline constexpr AddedMember LIST_ADDS[] = {
    {"customer_name", TEXT},
    {"generated_count", NUMBER},
    {"next_date", nullable(TEXT), true},
};
inline constexpr ReadRow LIST_ROW{"ProfileListRow", "RecurringProfileRow", {}, LIST_ADDS};

// Checks and stores the profile; returns its id (for an update the id given,
// whether or not the business has such a profile).
[[nodiscard]] std::expected<std::int64_t, DbError> save_profile(Connection& conn,
                                                                std::int64_t business_id,
                                                                std::optional<std::int64_t> id,
                                                                const ProfileInput& input);

// The profile with customer_name, next_date and its newest 100 runs (with the
// invoice's number); "not found" when the business has no such profile.
[[nodiscard]] std::expected<nlohmann::json, DbError> get_profile(Connection& conn,
                                                                 std::int64_t business_id,
                                                                 std::int64_t id);
inline constexpr AddedMember VIEW_ADDS[] = {
    {"customer_name", TEXT},
    {"next_date", nullable(TEXT), true},
    {"runs", row_list("RunRow")},
};
inline constexpr ReadRow VIEW{"ProfileView", "RecurringProfileRow", {}, VIEW_ADDS};
// A run with its invoice's number (null without one).
inline constexpr AddedMember RUN_ADDS[] = {{"number", nullable(TEXT)}};
inline constexpr ReadRow RUN_ROW{"RunRow", "RecurringRunRow", {}, RUN_ADDS};

// Pauses or resumes; an id the business does not have changes nothing.
[[nodiscard]] std::expected<void, DbError> set_active(Connection& conn, std::int64_t business_id,
                                                      std::int64_t id, bool active);

// Deletes the profile with its runs; the business's invoices issued from it
// stay, unlinked. One transaction.
[[nodiscard]] std::expected<void, DbError> delete_profile(Connection& conn,
                                                          std::int64_t business_id,
                                                          std::int64_t id);

// Every active profile of every business, in no particular order.
[[nodiscard]] std::expected<JsonRows, DbError> active_profiles(Connection& conn);

// A profile row as the engine reads it.
struct DueProfile {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::string name;              // empty when not a text
    std::uint32_t next_index = 0;  // the stored value modulo 2^32
    std::int64_t due_days = 30;    // 30 when not an integer
    bool auto_send = false;        // true only for a stored 1
    bool mark_sent = false;
    tv_core::RecurringSchedule schedule;
    tv_core::DocumentInput invoice_template;
};

// None when the row's schedule or template cannot be read.
[[nodiscard]] std::optional<DueProfile> read_due_profile(const nlohmann::json& row);

// One occurrence of a profile, due to be issued.
struct Occurrence {
    std::int64_t profile_id = 0;
    std::int64_t business_id = 0;
    std::string profile_name;  // the activity's detail
    std::uint32_t index = 0;
    tv_core::Date date;
};

struct IssuedRun {
    std::int64_t run_id = 0;
    std::int64_t document_id = 0;
};

// Issues the occurrence as `invoice` in one transaction: the invoice with its
// number, its run row, the profile's advance and the activity, or nothing.
// An occurrence dated on or before the profile's latest issued one is skipped
// (none), only moving the profile past it.
[[nodiscard]] std::expected<std::optional<IssuedRun>, DbError> issue_occurrence(
    Connection& conn, const Occurrence& occurrence, const tv_core::DocumentInput& invoice);

// Records a failed occurrence. The first failure of a date keeps its text.
[[nodiscard]] std::expected<void, DbError> record_failure(Connection& conn,
                                                          const Occurrence& occurrence,
                                                          std::string_view error);

// Records the automatic e-mail of a run: none for delivered, else the failure.
[[nodiscard]] std::expected<void, DbError> record_email(Connection& conn, std::int64_t run_id,
                                                        const std::optional<std::string>& error);

}  // namespace tv_db::recurring

template <>
struct tv_core::json::RecordFields<tv_db::recurring::ProfileInput> {
    using P = tv_db::recurring::ProfileInput;
    static constexpr std::string_view name = "ProfileInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"customer_id", &P::customer_id}, Member{"name", &P::name},
        Member{"frequency", &P::frequency},     Member{"interval", &P::interval},
        Member{"start_date", &P::start_date},   Member{"end_date", &P::end_date},
        Member{"max_count", &P::max_count},     Member{"due_days", &P::due_days},
        Member{"auto_send", &P::auto_send},     Member{"mark_sent", &P::mark_sent},
        Member{"active", &P::active},           Member{"template", &P::template_},
    };
};
