#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tv_app/app_error.hpp"
#include "tv_app/commands/core/records.hpp"
#include "tv_app/state.hpp"

namespace commands::core {

// Adds the country's preset rates whose names (case folded) no active rate
// has; returns how many were added.
[[nodiscard]] std::expected<std::int64_t, AppError> apply_tax_preset(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     std::string country);

}  // namespace commands::core
