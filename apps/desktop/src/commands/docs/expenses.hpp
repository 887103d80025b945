#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/commands/docs/records.hpp"
#include "tv_app/state.hpp"

// Expenses with their receipt files, kept under files/receipts/ of the data
// folder.
namespace commands::docs {

// Copies `receipt_source`, when given, into files/receipts/ once the expense
// passes its checks, and removes the copy again when the write fails; a
// stored receipt path sent back must lie in that folder.
[[nodiscard]] std::expected<std::int64_t, AppError> save_expense(
    state::AppState& state, std::int64_t business_id, std::optional<std::int64_t> id,
    ExpenseInput input, std::optional<std::string> receipt_source);

// Removes the row, then its receipt file unless another expense still uses it.
[[nodiscard]] std::expected<void, AppError> delete_expense(state::AppState& state,
                                                           std::int64_t business_id,
                                                           std::int64_t id);

[[nodiscard]] std::expected<void, AppError> open_receipt(state::AppState& state, AppHandle& app,
                                                         std::string rel_path);

// The extension a copied receipt keeps: the source's, in lower case with a backslash
// as '_', or "bin".
[[nodiscard]] std::string receipt_extension(const std::filesystem::path& source);

// True for a path that files_relative_path takes and that lies inside receipts/.
[[nodiscard]] bool is_receipt_path(std::string_view rel_path);

}  // namespace commands::docs
