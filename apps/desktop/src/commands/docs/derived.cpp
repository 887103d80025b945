#include "tv_app/commands/docs/derived.hpp"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_core/json_members.hpp"
#include "tv_core/try.hpp"
#include "tv_db/credits.hpp"
#include "tv_db/document_defaults.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/transaction.hpp"

namespace commands::docs {

using tv_core::json::integer_member;
using tv_core::json::text_member;

std::expected<std::int64_t, AppError> duplicate_document(state::AppState& state,
                                                         std::int64_t business_id,
                                                         std::int64_t id) {
    // The copy reads the document again inside its own transaction, so a
    // missing one is "not found" there.
    return TV_TRY(tv_db::documents::duplicate(state.db, business_id, id));
}

std::expected<std::int64_t, AppError> convert_quote(state::AppState& state,
                                                    std::int64_t business_id, std::int64_t id) {
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const nlohmann::json quote = TV_TRY(tv_db::documents::load(*conn, business_id, id));
    if (text_member(quote, "kind") != "quote")
        return std::unexpected(AppError::message("Only quotes can be converted"));
    if (auto invoice = integer_member(quote, "converted_to_id")) {
        TV_TRY(tx.commit());
        return *invoice;
    }
    const std::int64_t invoice =
        TV_TRY(tv_db::documents::to_input(*conn, business_id, quote, "invoice"));
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE documents SET converted_from_id=?2, reference=IFNULL(reference, "
                          "?3) WHERE id=?1",
                          {invoice, id, text_member(quote, "number").value_or("")}));
    TV_TRY(tv_db::execute(*conn,
                          "UPDATE documents SET status='converted', converted_to_id=?2, "
                          "updated_at=datetime('now') WHERE id=?1",
                          {id, invoice}));
    TV_TRY(
        tv_db::log_activity(*conn, business_id, "quote", id, "converted", std::to_string(invoice)));
    TV_TRY(tx.commit());
    return invoice;
}

std::expected<std::int64_t, AppError> create_credit_note(state::AppState& state,
                                                         std::int64_t business_id,
                                                         std::int64_t invoice_id) {
    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const nlohmann::json invoice = TV_TRY(tv_db::documents::load(*conn, business_id, invoice_id));
    if (text_member(invoice, "kind") != "invoice")
        return std::unexpected(AppError::message("Credit notes are created from invoices"));
    const std::int64_t credit_note =
        TV_TRY(tv_db::documents::to_input(*conn, business_id, invoice, "credit_note"));
    TV_TRY(tv_db::execute(*conn, "UPDATE documents SET credit_for_id=?2, reference=?3 WHERE id=?1",
                          {credit_note, invoice_id, text_member(invoice, "number").value_or("")}));
    TV_TRY(tx.commit());
    return credit_note;
}

std::expected<void, AppError> apply_credit(state::AppState& state, std::int64_t business_id,
                                           std::int64_t credit_note_id, std::int64_t invoice_id,
                                           std::int64_t amount) {
    TV_TRY(tv_db::documents::apply_credit_note(state.db, business_id, credit_note_id, invoice_id,
                                               amount));
    return {};
}

std::expected<void, AppError> remove_credit_application(state::AppState& state, std::int64_t id) {
    TV_TRY(tv_db::documents::delete_credit_application(state.db, id));
    return {};
}

}  // namespace commands::docs
