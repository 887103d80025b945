/*
 * Makes one document out of another: the source's id goes to a store function, and the id it
 * answers is returned. Nothing is looked up or checked beforehand, and a store error leaves as an
 * AppError.
 */
#include "tv_app/commands/docs/derived.hpp"

#include "tv_core/try.hpp"
#include "tv_db/document_defaults.hpp"

namespace commands::docs {

std::expected<std::int64_t, AppError> duplicate_document(state::AppState& state,
                                                         std::int64_t business_id,
                                                         std::int64_t id) {
    // The copy reads the document again inside its own transaction, so a
    // missing one is "not found" there.
    return TV_TRY(state.db.run(tv_db::documents::duplicate, business_id, id));
}

std::expected<std::int64_t, AppError> convert_quote(state::AppState& state,
                                                    std::int64_t business_id, std::int64_t id) {
    // TV_TRY takes the id out of the store's result and the return wraps it anew, which lets the
    // error change to AppError on the way.
    return TV_TRY(state.db.run(tv_db::documents::convert_quote, business_id, id));
}

std::expected<std::int64_t, AppError> create_credit_note(state::AppState& state,
                                                         std::int64_t business_id,
                                                         std::int64_t invoice_id) {
    return TV_TRY(state.db.run(tv_db::documents::create_credit_note, business_id, invoice_id));
}

}  // namespace commands::docs
