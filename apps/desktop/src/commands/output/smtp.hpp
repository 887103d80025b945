#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_mail/smtp_config.hpp"

// A business's SMTP settings (the setting "smtp") and its password, which
// lives in the desktop secret store, or for this process only in the shared
// state when the store did not take it; never in a setting, a reply or a log.
namespace commands::output {

// The stored settings; none when there are none or they do not read as
// settings (not JSON, a member twice or of the wrong type, a port past 65535).
[[nodiscard]] std::expected<std::optional<tv_mail::SmtpConfig>, tv_db::DbError> load_smtp_config(
    tv_db::Connection& conn, std::int64_t business_id);

// The password from the secret store, else the process's own table, else a
// "smtp_password_fallback" setting written by earlier versions; the empty text
// when none answers. Never fails.
[[nodiscard]] std::string load_smtp_password(state::AppState& state, std::int64_t business_id);

// The commands of the settings screen. get_smtp: {config, has_password};
// save_smtp: {stored_in_keychain}.
[[nodiscard]] std::expected<nlohmann::json, AppError> get_smtp(state::AppState& state,
                                                               std::int64_t business_id);
[[nodiscard]] std::expected<nlohmann::json, AppError> save_smtp(
    state::AppState& state, std::int64_t business_id, tv_mail::SmtpConfig config,
    std::optional<std::string> password);

// Connects with the settings as edited, authenticates, asks for NOOP, and,
// when `send_to` holds an at sign, sends a short test message over a second
// connection. Writes nothing.
[[nodiscard]] std::expected<void, AppError> test_smtp(state::AppState& state,
                                                      std::int64_t business_id,
                                                      tv_mail::SmtpConfig config,
                                                      std::optional<std::string> password,
                                                      std::optional<std::string> send_to);

}  // namespace commands::output
