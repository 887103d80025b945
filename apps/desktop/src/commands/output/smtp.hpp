#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_mail/smtp_config.hpp"

// A business's SMTP settings (the setting "smtp") and its password, which
// lives in the desktop secret store, or for this process only in the shared
// state when the store did not take it; never in a setting, a reply or a log.
namespace commands::output {

// What the settings screen is shown: the stored settings and whether a
// password is kept, never the password itself.
struct SmtpAnswer {
    std::optional<tv_mail::SmtpConfig> config;
    bool has_password = false;
};

// The commands of the settings screen. save_smtp: {stored_in_keychain}.
[[nodiscard]] std::expected<SmtpAnswer, AppError> get_smtp(state::AppState& state,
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

template <>
struct tv_core::json::RecordFields<commands::output::SmtpAnswer> {
    using A = commands::output::SmtpAnswer;
    static constexpr std::string_view name = "SmtpAnswer";
    static constexpr std::tuple fields{
        Member{"config", &A::config},
        Member{"has_password", &A::has_password},
    };
};
