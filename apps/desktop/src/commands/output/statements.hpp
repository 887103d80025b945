/*
 * Declares the statement commands, which the output command table binds by name. Each takes the
 * shared state, the business and StatementArgs, and returns its reply or an AppError.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/services/statements.hpp"
#include "tv_app/state.hpp"

namespace commands::output {

// The commands.
[[nodiscard]] std::expected<nlohmann::json, AppError> statement_data(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     services::StatementArgs args);
// Looks the customer up by the id in args, so an error from that lookup is returned instead of a
// name.
[[nodiscard]] std::expected<std::string, AppError> suggested_statement_name(
    state::AppState& state, std::int64_t business_id, services::StatementArgs args);
// Writes to the path as given; success carries no value.
[[nodiscard]] std::expected<void, AppError> save_statement_pdf(state::AppState& state,
                                                               std::int64_t business_id,
                                                               services::StatementArgs args,
                                                               std::string path);
}  // namespace commands::output
