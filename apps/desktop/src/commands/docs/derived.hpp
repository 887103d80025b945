#pragma once

#include <cstdint>
#include <expected>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"

// Documents made from other documents.
namespace commands::docs {

// A new draft of the same kind with the same lines; returns its id.
[[nodiscard]] std::expected<std::int64_t, AppError> duplicate_document(state::AppState& state,
                                                                       std::int64_t business_id,
                                                                       std::int64_t id);
// The quote as a new invoice linked to it; a quote converted before answers
// the invoice made then.
[[nodiscard]] std::expected<std::int64_t, AppError> convert_quote(state::AppState& state,
                                                                  std::int64_t business_id,
                                                                  std::int64_t id);
// A draft credit note for the invoice's lines, referring to the invoice.
[[nodiscard]] std::expected<std::int64_t, AppError> create_credit_note(state::AppState& state,
                                                                       std::int64_t business_id,
                                                                       std::int64_t invoice_id);

}  // namespace commands::docs
