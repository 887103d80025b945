#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/commands/docs/records.hpp"
#include "tv_app/state.hpp"
#include "tv_core/calc.hpp"
#include "tv_core/document_input.hpp"

// Quotes, invoices and credit notes: totals while editing, saving and status.
// The list, one document, the defaults of a new one and deletion are rows on
// the document store.
namespace commands::docs {

// The totals as they would be stored; writes nothing. The connection is held
// only while the business's rates are read.
[[nodiscard]] std::expected<tv_core::calc::DocumentTotals, AppError> calc_document(
    state::AppState& state, std::int64_t business_id, tv_core::DocumentInput input);

// Checks the document, then saves it in one transaction; returns its id.
[[nodiscard]] std::expected<std::int64_t, AppError> save_document(state::AppState& state,
                                                                  std::int64_t business_id,
                                                                  std::optional<std::int64_t> id,
                                                                  tv_core::DocumentInput input);

[[nodiscard]] std::expected<void, AppError> set_document_status(state::AppState& state,
                                                                std::int64_t business_id,
                                                                std::int64_t id,
                                                                std::string status);

}  // namespace commands::docs
