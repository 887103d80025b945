#include "tv_app/commands/docs/payments.hpp"

#include <fmt/format.h>

#include "tv_app/commands/docs/settlement.hpp"
#include "tv_core/date.hpp"
#include "tv_core/try.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace commands::docs {

namespace {

// The date is stored as typed and compared as text by the list's bounds, so
// only the exact YYYY-MM-DD form is taken.
std::expected<void, AppError> check_payment_input(const tv_core::PaymentInput& input) {
    if (input.amount <= 0)
        return std::unexpected(AppError::message("Payment amount must be greater than zero"));
    if (!tv_core::Date::parse(input.date))
        return std::unexpected(AppError::message("Invalid payment date"));
    return {};
}

std::expected<void, AppError> check_balance(const tv_db::PaymentCheck& check, std::int64_t amount) {
    if (amount > check.balance)
        return std::unexpected(AppError::message("Payment is more than the balance due"));
    return {};
}

std::expected<std::int64_t, tv_db::DbError> payment_document(tv_db::Connection& conn,
                                                             std::int64_t business_id,
                                                             std::int64_t payment_id) {
    return tv_db::query_row(conn, "SELECT document_id FROM payments WHERE id=?1 AND business_id=?2",
                            {payment_id, business_id}, tv_db::first_int64);
}

}  // namespace

std::expected<std::int64_t, AppError> add_payment(state::AppState& state, std::int64_t business_id,
                                                  std::int64_t document_id,
                                                  tv_core::PaymentInput input) {
    TV_TRY(check_payment_input(input));
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const tv_db::PaymentCheck check =
        TV_TRY(tv_db::check_payment(*conn, business_id, document_id, std::nullopt));
    TV_TRY(check_balance(check, input.amount));
    TV_TRY(tv_db::execute(
        *conn,
        "INSERT INTO payments (business_id, document_id, date, amount, method, "
        "reference, notes) VALUES (?1,?2,?3,?4,?5,?6,?7)",
        {business_id, document_id, input.date, input.amount, tv_db::clean_optional(input.method),
         tv_db::clean_optional(input.reference), tv_db::clean_optional(input.notes)}));
    const std::int64_t id = conn->last_insert_rowid();
    // Money received on a draft means it went out.
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE documents SET status='sent', sent_at=IFNULL(sent_at, "
                          "datetime('now')) WHERE id=?1 AND status='draft'",
                          {document_id}));
    TV_TRY(refresh_totals(*conn, document_id));
    TV_TRY(tv_db::log_activity(*conn, business_id, "invoice", document_id, "payment_recorded",
                               fmt::format("{}|{}", input.amount, check.number)));
    TV_TRY(tx.commit());
    return id;
}

std::expected<void, AppError> update_payment(state::AppState& state, std::int64_t business_id,
                                             std::int64_t id, tv_core::PaymentInput input) {
    TV_TRY(check_payment_input(input));
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const std::int64_t document_id = TV_TRY(payment_document(*conn, business_id, id));
    TV_TRY(check_balance(TV_TRY(tv_db::check_payment(*conn, business_id, document_id, id)),
                         input.amount));
    TV_TRY(tv_db::execute(
        *conn,
        "UPDATE payments SET date=?2, amount=?3, method=?4, reference=?5, "
        "notes=?6 WHERE id=?1",
        {id, input.date, input.amount, tv_db::clean_optional(input.method),
         tv_db::clean_optional(input.reference), tv_db::clean_optional(input.notes)}));
    TV_TRY(refresh_totals(*conn, document_id));
    TV_TRY(tx.commit());
    return {};
}

std::expected<void, AppError> delete_payment(state::AppState& state, std::int64_t business_id,
                                             std::int64_t id) {
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const std::int64_t document_id = TV_TRY(payment_document(*conn, business_id, id));
    TV_TRY(tv_db::execute(*conn, "DELETE FROM payments WHERE id=?1", {id}));
    TV_TRY(refresh_totals(*conn, document_id));
    TV_TRY(tv_db::log_activity(*conn, business_id, "invoice", document_id, "payment_deleted", ""));
    TV_TRY(tx.commit());
    return {};
}

std::expected<nlohmann::json, AppError> list_payments(state::AppState& state,
                                                      std::int64_t business_id,
                                                      std::optional<std::string> from,
                                                      std::optional<std::string> to,
                                                      std::optional<std::int64_t> customer_id) {
    return TV_TRY(tv_db::query_payments(state.db, business_id, from, to, customer_id));
}

}  // namespace commands::docs
