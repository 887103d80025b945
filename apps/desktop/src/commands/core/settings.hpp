#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"

namespace commands::core {

// SMTP passwords belong in the desktop's secret store, never in settings:
// keys that start with "smtp_password" are neither written nor shown.
[[nodiscard]] bool is_password_key(std::string_view key);
// The settings object without such keys.
[[nodiscard]] nlohmann::json without_passwords(nlohmann::json settings);

[[nodiscard]] std::expected<nlohmann::json, AppError> get_settings(state::AppState& state,
                                                                   std::int64_t business_id);
[[nodiscard]] std::expected<void, AppError> set_setting(state::AppState& state,
                                                        std::int64_t business_id, std::string key,
                                                        nlohmann::json value);
// An application-wide setting; any key but a password's.
[[nodiscard]] std::expected<void, AppError> set_app_setting(state::AppState& state, std::string key,
                                                            nlohmann::json value);

// The interface language the user chose (`ui_language`), as stored; empty when none was
// chosen or the stored value is not a language tag.
[[nodiscard]] std::string interface_language(state::AppState& state);

// The pattern rendered with counter 42 and today's date.
[[nodiscard]] std::string preview_number(std::string pattern);

}  // namespace commands::core
