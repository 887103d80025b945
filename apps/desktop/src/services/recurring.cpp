#include "tv_app/services/recurring.hpp"

#include <vector>

#include "tv_app/state.hpp"
#include "tv_core/date.hpp"
#include "tv_core/try.hpp"
#include "tv_db/recurring.hpp"

namespace services {

namespace {

using tv_core::Date;
using tv_db::recurring::DueProfile;
using tv_db::recurring::Occurrence;

// From the profile's next occurrence on, every one dated today or earlier,
// oldest first, at most MAX_DUE_PER_RUN.
std::vector<Occurrence> due_occurrences(const DueProfile& profile, Date today) {
    std::vector<Occurrence> due;
    for (std::uint32_t k = 0; due.size() < MAX_DUE_PER_RUN; ++k) {
        const std::uint32_t n = profile.next_index + k;
        const auto date = tv_core::next_occurrence_date(profile.schedule, n);
        if (!date || *date > today)
            break;
        due.push_back(Occurrence{profile.id, profile.business_id, profile.name, n, *date});
    }
    return due;
}

// The template as the occurrence's invoice: its own dates, a number from the
// business's pattern, the profile's status.
tv_core::DocumentInput occurrence_invoice(const DueProfile& profile, Date date) {
    tv_core::DocumentInput invoice = profile.invoice_template;
    invoice.kind = "invoice";
    invoice.number.reset();
    invoice.issue_date = date.to_string();
    invoice.due_date = date.add_days(profile.due_days).value_or(date).to_string();
    invoice.valid_until.reset();
    invoice.status = profile.mark_sent ? "sent" : "draft";
    invoice.recurring_profile_id = profile.id;
    return invoice;
}

// Issues the profile's due occurrences in order; the first failure is
// recorded and leaves the rest for the next run.
void issue_profile(state::AppState& state, const DueProfile& profile, Date today,
                   std::vector<GeneratedRun>& generated) {
    for (const Occurrence& occurrence : due_occurrences(profile, today)) {
        const tv_core::DocumentInput invoice = occurrence_invoice(profile, occurrence.date);
        // One hold of the lock per occurrence, so commands get in between.
        auto conn = state.db.lock();
        auto issued = tv_db::recurring::issue_occurrence(*conn, occurrence, invoice);
        if (!issued) {
            tv_core::ignore_result(tv_db::recurring::record_failure(
                *conn, occurrence, issued.error().text()));  // nothing more can be done about it
            return;
        }
        if (*issued)
            generated.push_back(GeneratedRun{profile.business_id, profile.id, (*issued)->run_id,
                                             (*issued)->document_id, profile.auto_send});
    }
}

// A draft that is not an object has none of its members.
std::string text_or_empty(const nlohmann::json& draft, const char* key) {
    const auto it = draft.find(key);
    return it != draft.end() && it->is_string() ? it->get<std::string>() : std::string();
}

EmailMessage email_of(const nlohmann::json& draft) {
    EmailMessage email{text_or_empty(draft, "to"), std::nullopt, text_or_empty(draft, "subject"),
                       text_or_empty(draft, "body")};
    if (const auto cc = draft.find("cc"); cc != draft.end() && cc->is_string())
        email.cc = cc->get<std::string>();
    return email;
}

void send_emails(state::AppState& state, const std::vector<GeneratedRun>& generated,
                 const DocumentEmail& email) {
    for (const GeneratedRun& run : generated) {
        if (!run.auto_send)
            continue;
        std::optional<std::string> failure;
        auto draft = email.compose(state, run.business_id, run.document_id);
        if (!draft) {
            failure = draft.error().display();
        } else if (auto sent =
                       email.deliver(state, run.business_id, run.document_id, email_of(*draft));
                   !sent) {
            failure = sent.error().display();
        }
        // The invoice stays issued either way; a lost outcome only leaves the row unmarked.
        tv_core::ignore_result(state.db.run(tv_db::recurring::record_email, run.run_id, failure));
    }
}

}  // namespace

std::expected<std::vector<GeneratedRun>, AppError> issue_due_recurring(AppHandle& app) {
    const Date today = tv_core::today();
    const std::shared_ptr<state::AppState> state = app.app_state();
    if (!state)
        return std::unexpected(AppError::message("The program has not finished starting"));

    const tv_db::JsonRows rows = TV_TRY(state->db.run(tv_db::recurring::active_profiles));
    std::vector<GeneratedRun> generated;
    for (const auto& row : rows) {
        // A profile whose schedule or template cannot be read waits, silently, until it is fixed.
        if (auto profile = tv_db::recurring::read_due_profile(row))
            issue_profile(*state, *profile, today, generated);
    }
    return generated;
}

std::uint64_t send_issued(AppHandle& app, const std::vector<GeneratedRun>& generated,
                          const DocumentEmail& email) {
    if (const std::shared_ptr<state::AppState> state = app.app_state())
        send_emails(*state, generated, email);
    if (generated.empty())
        return 0;
    app.emit("data-changed", "recurring");
    return generated.size();
}

std::expected<std::uint64_t, AppError> run_due_recurring(AppHandle& app,
                                                         const DocumentEmail& email) {
    const std::vector<GeneratedRun> generated = TV_TRY(issue_due_recurring(app));
    return send_issued(app, generated, email);
}

}  // namespace services
