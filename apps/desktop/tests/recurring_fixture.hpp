/*
 * Lets tests save recurring profiles through the commands, run the engine on the fixture's
 * database and check the rows it wrote. FakeEmail supplies the two e-mail callbacks that a run is
 * given, so a test sets its errors before the run and reads its recordings afterwards. The checks
 * hold the documents, recurring_runs and recurring_profiles tables against each other, and
 * schedule_dates gets the expected dates from tv_core's own schedule arithmetic.
 */
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "docs_fixture.hpp"
#include "tv_app/services/recurring.hpp"
#include "tv_core/schedule.hpp"

namespace recurring_test {

using nlohmann::json;

// The e-mail phase's stand-in: records each composing and delivery, and fails
// them when told to.
struct FakeEmail {
    struct Delivery {
        std::int64_t business_id = 0;
        std::int64_t document_id = 0;
        services::EmailMessage email;
        std::thread::id thread;
    };

    json draft = {{"to", "ann@example.com"}, {"cc", nullptr}, {"subject", "S"}, {"body", "B"}};
    // A set error makes each composing fail after it was recorded, so `composed` counts attempts,
    // not successes. The same goes for deliver_error and `delivered`.
    std::optional<AppError> compose_error;
    std::optional<AppError> deliver_error;
    std::vector<std::int64_t> composed;
    std::vector<Delivery> delivered;
    // Invoices stored when the first e-mail was composed.
    std::int64_t invoices_at_first_compose = -1;

    // Both callbacks capture `this`, so the FakeEmail must outlive the returned operations and
    // stay where it is.
    services::DocumentEmail operations() {
        return {
            [this](state::AppState& state, std::int64_t,
                   std::int64_t document_id) -> std::expected<json, AppError> {
                // Must run before document_id is added below: the empty list is what marks the
                // first composing. Later ones leave the count alone.
                if (composed.empty()) {
                    auto conn = state.db.lock();
                    // Stays -1 both when nothing was composed and when the query failed, so
                    // neither can pass for a count of 0 invoices.
                    invoices_at_first_compose =
                        tv_db::query_row(*conn,
                                         "SELECT COUNT(*) FROM documents WHERE kind='invoice'", {},
                                         tv_db::first_int64)
                            .value_or(-1);
                }
                composed.push_back(document_id);
                if (compose_error)
                    return std::unexpected(*compose_error);
                return draft;
            },
            [this](state::AppState&, std::int64_t business_id, std::int64_t document_id,
                   const services::EmailMessage& email) -> std::expected<void, AppError> {
                // The thread id is taken inside the callback, so it names the thread that the
                // delivery ran on.
                delivered.push_back({business_id, document_id, email, std::this_thread::get_id()});
                if (deliver_error)
                    return std::unexpected(*deliver_error);
                return {};
            }};
    }
};

// The documents fixture (today 2025-03-10) with recurring profiles saved
// through the commands; the engine's events reach the fixture's host.
class RecurringTest : public docs_test::DocsTest {
  protected:
    // A monthly profile for the fixture's customer: 14 days' terms, issued as sent.
    json profile(const std::string& name, const std::string& start_date) const {
        // With interval 1, a start of 2025-01-10 gives 01-10, 02-10 and 03-10 as the occurrences
        // up to the fixture's today.
        return {{"customer_id", customer_}, {"name", name},
                {"frequency", "monthly"},   {"interval", 1},
                {"start_date", start_date}, {"due_days", 14},
                {"mark_sent", true},        {"active", true},
                {"template", document()}};
    }
    std::int64_t save_profile(const json& input, json id = nullptr,
                              std::optional<std::int64_t> business = std::nullopt) {
        // The id goes out as given, null for a new profile, and the command's reply is the
        // profile's id.
        return ok("save_recurring",
                  {{"business_id", business.value_or(business_)}, {"id", id}, {"input", input}})
            .get<std::int64_t>();
    }

    std::uint64_t run(FakeEmail& email) {
        auto result = services::run_due_recurring(*app_, email.operations());
        // The error is read only when the expectation fails, since the message is not evaluated
        // otherwise. The test then goes on with 0.
        EXPECT_TRUE(result) << result.error().display();
        return result.value_or(0);
    }
    std::uint64_t run() {
        FakeEmail email;
        return run(email);
    }

    // The profile's invoices by issue date.
    tv_db::JsonRows invoices(std::int64_t profile_id) {
        // The id settles the order of invoices with the same issue date, so a duplicate shows up
        // in a fixed place.
        return rows("SELECT * FROM documents WHERE recurring_profile_id=?1 ORDER BY issue_date, id",
                    {profile_id});
    }
    tv_db::JsonRows run_rows(std::int64_t profile_id) {
        return rows("SELECT * FROM recurring_runs WHERE profile_id=?1 ORDER BY occurrence_date",
                    {profile_id});
    }
    json stored_profile(std::int64_t id) {
        auto found = rows("SELECT * FROM recurring_profiles WHERE id=?1", {id});
        // A missing profile gives null. Indexing that temporary yields null again, so a comparison
        // fails instead of throwing.
        return found.empty() ? json() : found[0];
    }
    std::vector<std::string> issue_dates(std::int64_t profile_id) {
        std::vector<std::string> dates;
        for (const auto& invoice : invoices(profile_id))
            dates.push_back(invoice["issue_date"]);
        return dates;
    }

    // Exactly once: one invoice per occurrence date, each with the one run row
    // that names it, and the profile's place just past the last of them.
    void expect_issued_once(std::int64_t profile_id, const std::vector<std::string>& dates,
                            std::int64_t next_index) {
        EXPECT_EQ(issue_dates(profile_id), dates);
        // The LEFT JOIN keeps a run whose document is gone. Its issue_date is then null and fails
        // the comparison below.
        const auto runs = rows(
            "SELECT x.occurrence_date, x.document_id, d.issue_date, x.error FROM recurring_runs x "
            "LEFT JOIN documents d ON d.id=x.document_id WHERE x.profile_id=?1 "
            "ORDER BY x.occurrence_date",
            {profile_id});
        // Must be fatal, because the loop indexes both lists with one counter. It leaves only this
        // helper, not the calling test.
        ASSERT_EQ(runs.size(), dates.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i]["occurrence_date"], dates[i]);
            EXPECT_EQ(runs[i]["issue_date"], dates[i]);
            EXPECT_EQ(runs[i]["error"], nullptr);
        }
        // Occurrences count from 0, so after three dates (0, 1 and 2) the next index is 3.
        EXPECT_EQ(stored_profile(profile_id)["next_index"], next_index);
    }

    // The business's invoices are numbered INV-0001 up, none missing or twice.
    void expect_numbers_without_gap(std::optional<std::int64_t> business = std::nullopt) {
        // Sorting as text matches the numeric order only while four digits are enough, that is up
        // to INV-9999.
        const auto numbers = rows(
            "SELECT number FROM documents WHERE business_id=?1 AND kind='invoice' "
            "ORDER BY number",
            {business.value_or(business_)});
        // For 0001, 0001, 0003 the second is compared with INV-0002 and fails. Stopping there
        // avoids a failure for each later number.
        for (std::size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i]["number"], fmt::format("INV-{:04}", i + 1));
    }
};

// The dates of occurrences `first` to `last` (inclusive) of a schedule.
inline std::vector<std::string> schedule_dates(tv_core::RecurringFrequency frequency,
                                               const std::string& start, std::uint32_t first,
                                               std::uint32_t last) {
    tv_core::RecurringSchedule schedule;
    schedule.frequency = frequency;
    // The start must be a valid date, since the parse result is used unchecked.
    schedule.start_date = *tv_core::Date::parse(start);
    std::vector<std::string> dates;
    for (std::uint32_t n = first; n <= last; ++n)
        dates.push_back(tv_core::next_occurrence_date(schedule, n)->to_string());
    return dates;
}

}  // namespace recurring_test
