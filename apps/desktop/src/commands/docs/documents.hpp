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

// Quotes, invoices and credit notes: the list, one document, the defaults of a
// new one, totals while editing, saving, status and deletion.
namespace commands::docs {

[[nodiscard]] std::expected<nlohmann::json, AppError> list_documents(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     ListFilter filter);
[[nodiscard]] std::expected<nlohmann::json, AppError> get_document(state::AppState& state,
                                                                   std::int64_t business_id,
                                                                   std::int64_t id);
[[nodiscard]] std::expected<nlohmann::json, AppError> document_defaults(
    state::AppState& state, std::int64_t business_id, std::string kind,
    std::optional<std::int64_t> customer_id);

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
[[nodiscard]] std::expected<void, AppError> delete_document(state::AppState& state,
                                                            std::int64_t business_id,
                                                            std::int64_t id);

}  // namespace commands::docs
