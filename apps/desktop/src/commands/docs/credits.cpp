/*
 * Ties credit notes to invoices and unties them again by running one store function each through
 * state.db.run. No value is checked at this level before the store gets it, and a store error
 * leaves as an AppError.
 */
#include "tv_app/commands/docs/credits.hpp"

#include "tv_core/try.hpp"
#include "tv_db/credits.hpp"

namespace commands::docs {

std::expected<void, AppError> apply_credit(state::AppState& state, std::int64_t business_id,
                                           std::int64_t credit_note_id, std::int64_t invoice_id,
                                           std::int64_t amount) {
    // Three ids and the amount share one integer type, so two of them swapped would still compile:
    // keep the store function's order.
    TV_TRY(state.db.run(tv_db::documents::apply_credit_note, business_id, credit_note_id,
                        invoice_id, amount));
    return {};
}

std::expected<void, AppError> remove_credit_application(state::AppState& state,
                                                        std::int64_t business_id, std::int64_t id) {
    TV_TRY(state.db.run(tv_db::documents::delete_credit_application, business_id, id));
    return {};
}

}  // namespace commands::docs
