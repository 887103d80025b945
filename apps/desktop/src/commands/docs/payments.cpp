/*
 * Checks a payment and then writes it, whether it is new or a change to an earlier one. Both
 * commands put the same input check before the database call, so a refused payment never reaches
 * the store.
 */
#include "tv_app/commands/docs/payments.hpp"

#include "tv_core/date.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/payments.hpp"

namespace commands::docs {

namespace {

// The date is stored as typed and compared as text by the list's bounds, so
// only the exact YYYY-MM-DD form is taken.
std::expected<void, AppError> check_payment_input(const tv_core::PaymentInput& input) {
    // Comes before the general amount check so that zero and negative amounts get the payment's
    // own message: 0 is refused here, 1 goes on.
    if (input.amount <= 0)
        return std::unexpected(AppError::message("Payment amount must be greater than zero"));
    TV_TRY(tv_core::money::check_amount(input.amount));
    if (!tv_core::Date::parse(input.date))
        return std::unexpected(AppError::message("Invalid payment date"));
    return {};
}

}  // namespace

std::expected<std::int64_t, AppError> add_payment(state::AppState& state, std::int64_t business_id,
                                                  std::int64_t document_id,
                                                  tv_core::PaymentInput input) {
    TV_TRY(check_payment_input(input));
    // The answer is the id from the store, whereas update_payment is given its id and has nothing
    // to return.
    return TV_TRY(state.db.run(tv_db::payments::add, business_id, document_id, input));
}

std::expected<void, AppError> update_payment(state::AppState& state, std::int64_t business_id,
                                             std::int64_t id, tv_core::PaymentInput input) {
    TV_TRY(check_payment_input(input));
    TV_TRY(state.db.run(tv_db::payments::update, business_id, id, input));
    return {};
}

}  // namespace commands::docs
