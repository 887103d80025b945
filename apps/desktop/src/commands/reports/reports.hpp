#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_text.hpp"

// The start screen's figures and the seven reports of one business.
namespace commands::reports {

// The dashboard object for `currency` (given: used as it is, "" included;
// else the business's own, "USD" when it has none), with the first five
// active recurring profiles under `recurring_upcoming`.
[[nodiscard]] std::expected<nlohmann::json, AppError> dashboard(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> currency);

// One report `kind` over the period `from`..`to`, both included; "aging"
// ignores the period.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> report(state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     std::string kind,
                                                                     std::string from,
                                                                     std::string to);

}  // namespace commands::reports
