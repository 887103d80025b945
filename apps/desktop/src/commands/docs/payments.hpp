/*
 * Declares how a payment is recorded and later changed. Both calls take the same input record and
 * refuse an amount of zero or less or a malformed date before anything is written.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_core/payment_input.hpp"

// Money received against invoices. Every change refreshes the invoice's
// paid and credited totals in the same transaction.
namespace commands::docs {

// `document_id` is the document being paid; the id returned is the one that update_payment takes.
[[nodiscard]] std::expected<std::int64_t, AppError> add_payment(state::AppState& state,
                                                                std::int64_t business_id,
                                                                std::int64_t document_id,
                                                                tv_core::PaymentInput input);
[[nodiscard]] std::expected<void, AppError> update_payment(state::AppState& state,
                                                           std::int64_t business_id,
                                                           std::int64_t id,
                                                           tv_core::PaymentInput input);

}  // namespace commands::docs
