#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tv_app/state.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_mail/smtp_config.hpp"

// A business's SMTP settings (the setting "smtp") and its password, which
// lives in the desktop secret store, or for this process only in the shared
// state when the store did not take it; never in a setting, a reply or a log.
namespace services {

inline constexpr std::string_view SMTP_SETTING_KEY = "smtp";
// Earlier versions kept a password here when the store refused it; it is only
// ever read and deleted.
inline constexpr std::string_view SMTP_PASSWORD_FALLBACK_KEY = "smtp_password_fallback";

// The stored settings; none when there are none or they do not read as
// settings (not JSON, a member twice or of the wrong type, a port past 65535).
[[nodiscard]] std::expected<std::optional<tv_mail::SmtpConfig>, tv_db::DbError> load_smtp_config(
    tv_db::Connection& conn, std::int64_t business_id);

// The password from the secret store, else the process's own table, else a
// "smtp_password_fallback" setting written by earlier versions; the empty text
// when none answers. Never fails.
[[nodiscard]] std::string load_smtp_password(state::AppState& state, std::int64_t business_id);

}  // namespace services
