#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"

// The seven reports of one business.
namespace commands::reports {

// One report `kind` over the period `from`..`to`, both included; "aging"
// ignores the period.
[[nodiscard]] std::expected<nlohmann::json, AppError> report(state::AppState& state,
                                                             std::int64_t business_id,
                                                             std::string kind, std::string from,
                                                             std::string to);

}  // namespace commands::reports
