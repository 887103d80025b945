#include "tv_app/commands/docs/documents.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "tv_app/commands/docs/settlement.hpp"
#include "tv_core/date.hpp"
#include "tv_core/one_of.hpp"
#include "tv_core/try.hpp"
#include "tv_db/document_defaults.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace commands::docs {

namespace {

constexpr std::array<std::string_view, 3> KINDS = {"invoice", "quote", "credit_note"};
// `converted` is left to convert_quote, which also links the invoice.
constexpr std::array<std::string_view, 5> SETTABLE_STATUSES = {"draft", "sent", "void", "accepted",
                                                               "declined"};

bool is_date(std::string_view text) {
    return tv_core::Date::parse(tv_db::trim(text)).has_value();
}

// Present and not blank: it must be a date.
std::expected<void, AppError> check_optional_date(const std::optional<std::string>& text) {
    if (text && !tv_db::trim(*text).empty() && !is_date(*text))
        return std::unexpected(AppError::message(fmt::format("Invalid date: {}", *text)));
    return {};
}

struct Head {
    std::string kind;
    std::string status;
    std::string number;
};

std::expected<Head, tv_db::DbError> read_head(tv_db::Connection& conn, std::int64_t business_id,
                                              std::int64_t id) {
    return tv_db::query_row(
        conn, "SELECT kind, status, number FROM documents WHERE id=?1 AND business_id=?2",
        {id, business_id}, [](const tv_db::Statement& s) -> std::expected<Head, tv_db::DbError> {
            return Head{TV_TRY(s.read_text(0)), TV_TRY(s.read_text(1)), TV_TRY(s.read_text(2))};
        });
}

}  // namespace

std::expected<nlohmann::json, AppError> list_documents(state::AppState& state,
                                                       std::int64_t business_id,
                                                       ListFilter filter) {
    return TV_TRY(tv_db::documents::list(state.db, business_id, filter));
}

std::expected<nlohmann::json, AppError> get_document(state::AppState& state,
                                                     std::int64_t business_id, std::int64_t id) {
    return TV_TRY(tv_db::documents::get(state.db, business_id, id));
}

std::expected<nlohmann::json, AppError> document_defaults(state::AppState& state,
                                                          std::int64_t business_id,
                                                          std::string kind,
                                                          std::optional<std::int64_t> customer_id) {
    return TV_TRY(tv_db::documents::defaults(state.db, business_id, kind, customer_id));
}

std::expected<tv_core::calc::DocumentTotals, AppError> calc_document(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     tv_core::DocumentInput input) {
    const tv_core::calc::CalcInput calc = TV_TRY([&] {
        auto conn = state.db.lock();
        return tv_db::documents::tax_context(*conn, business_id, input);
    }());
    // An overflow of any figure is refused ("Amount is too large") rather
    // than shown as a wrong total.
    return TV_TRY(tv_core::calc::compute_totals(calc));
}

std::expected<void, AppError> check_document(const tv_core::DocumentInput& input) {
    if (!tv_core::one_of(KINDS, input.kind))
        return std::unexpected(AppError::message("Unknown document type"));
    if (input.customer_id <= 0)
        return std::unexpected(AppError::message("Choose a customer"));
    if (!is_date(input.issue_date))
        return std::unexpected(
            AppError::message(fmt::format("Invalid date: {}", input.issue_date)));
    TV_TRY(check_optional_date(input.due_date));
    TV_TRY(check_optional_date(input.valid_until));
    if (tv_db::trim(input.currency).size() != 3)
        return std::unexpected(AppError::message("Invalid currency"));
    return {};
}

std::expected<std::int64_t, AppError> save_document(state::AppState& state,
                                                    std::int64_t business_id,
                                                    std::optional<std::int64_t> id,
                                                    tv_core::DocumentInput input) {
    TV_TRY(check_document(input));
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const std::int64_t saved = TV_TRY(tv_db::documents::save(*conn, business_id, id, input));
    TV_TRY(tx.commit());
    return saved;
}

std::expected<void, AppError> set_document_status(state::AppState& state, std::int64_t business_id,
                                                  std::int64_t id, std::string status) {
    if (!tv_core::one_of(SETTABLE_STATUSES, status))
        return std::unexpected(AppError::message("Invalid status"));
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const std::string kind =
        TV_TRY(tv_db::query_row(*conn, "SELECT kind FROM documents WHERE id=?1 AND business_id=?2",
                                {id, business_id}, tv_db::first_text));
    if (status == "void") {
        if (TV_TRY(payment_count(*conn, id)) > 0)
            return std::unexpected(
                AppError::message("Delete the payments on this invoice before voiding it"));
        // A void document settles nothing: its credit goes back to the other side.
        const auto others = TV_TRY(credit_counterparts(*conn, id));
        TV_TRY(tv_db::execute(*conn,
                              "DELETE FROM credit_applications WHERE invoice_id=?1 OR "
                              "credit_note_id=?1",
                              {id}));
        for (std::int64_t other : others)
            TV_TRY(refresh_totals(*conn, other));
        TV_TRY(refresh_totals(*conn, id));
    }
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE documents SET status=?3, updated_at=datetime('now'), "
                          "sent_at=CASE WHEN ?3='sent' AND sent_at IS NULL THEN datetime('now') "
                          "ELSE sent_at END WHERE id=?1 AND business_id=?2",
                          {id, business_id, status}));
    TV_TRY(tv_db::log_activity(*conn, business_id, kind, id, fmt::format("status:{}", status), ""));
    TV_TRY(tx.commit());
    return {};
}

std::expected<void, AppError> delete_document(state::AppState& state, std::int64_t business_id,
                                              std::int64_t id) {
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const Head head = TV_TRY(read_head(*conn, business_id, id));
    if (head.kind == "invoice" && head.status != "draft")
        return std::unexpected(AppError::message(
            "Only draft invoices can be deleted. Void it instead to keep your numbering intact."));
    // The deletion would take the payments with it, leaving no trace of money
    // received; they must go one by one, each with its own activity entry.
    if (TV_TRY(payment_count(*conn, id)) > 0)
        return std::unexpected(
            AppError::message("Delete the payments on this invoice before deleting it"));
    const auto others = TV_TRY(credit_counterparts(*conn, id));
    // The quote this invoice came from can be converted again.
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE documents SET converted_to_id=NULL, status=CASE status WHEN "
                          "'converted' THEN 'accepted' ELSE status END WHERE converted_to_id=?1",
                          {id}));
    TV_TRY(tv_db::execute(*conn, "DELETE FROM documents WHERE id=?1 AND business_id=?2",
                          {id, business_id}));
    for (std::int64_t other : others)
        TV_TRY(refresh_totals(*conn, other));
    TV_TRY(tv_db::log_activity(*conn, business_id, head.kind, id, "deleted", head.number));
    TV_TRY(tx.commit());
    return {};
}

}  // namespace commands::docs
