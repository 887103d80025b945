/*
 * Declares the two calls that apply part of a credit note to an invoice and take such an
 * application back. Both work within one business and report failure through an AppError that the
 * caller may not ignore.
 */
#pragma once

#include <cstdint>
#include <expected>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"

// Credit notes applied to invoices.
namespace commands::docs {

[[nodiscard]] std::expected<void, AppError> apply_credit(state::AppState& state,
                                                         std::int64_t business_id,
                                                         std::int64_t credit_note_id,
                                                         std::int64_t invoice_id,
                                                         std::int64_t amount);
// `id` is that of the application itself, not of the credit note or the invoice.
[[nodiscard]] std::expected<void, AppError> remove_credit_application(state::AppState& state,
                                                                      std::int64_t business_id,
                                                                      std::int64_t id);

}  // namespace commands::docs
