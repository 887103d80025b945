#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_core/error.hpp"
#include "tv_core/json_fields.hpp"

namespace tv_mail {

// A business's SMTP settings. The password is never part of them.
struct SmtpConfig {
    std::string host;
    std::uint16_t port = 0;  // 0: none given, 587 is used
    std::string security;    // "tls" implicit TLS, "none" plain, anything else STARTTLS
    std::string username;
    std::string from_name;
    std::string from_email;
    std::optional<std::string> reply_to;
    bool bcc_self = false;

    // The JSON form (the command argument and the stored "smtp" setting): every
    // member may be missing and takes its default; null reply_to is absent; a
    // member of the wrong type or a port past 65535 refuses the whole value.
    [[nodiscard]] static std::expected<SmtpConfig, tv_core::CoreError> from_value(
        const nlohmann::json& value);
    // Stored JSON text; none when it is not JSON, names a member twice or does
    // not read as settings.
    [[nodiscard]] static std::optional<SmtpConfig> from_text(std::string_view text);

    // The members in field order, reply_to null when absent.
    [[nodiscard]] nlohmann::ordered_json to_json() const;

    friend bool operator==(const SmtpConfig&, const SmtpConfig&) = default;
};

}  // namespace tv_mail

template <>
struct tv_core::json::RecordFields<tv_mail::SmtpConfig> {
    using C = tv_mail::SmtpConfig;
    static constexpr std::string_view name = "SmtpConfig";
    static constexpr std::tuple fields{
        Member{"host", &C::host},           Member{"port", &C::port},
        Member{"security", &C::security},   Member{"username", &C::username},
        Member{"from_name", &C::from_name}, Member{"from_email", &C::from_email},
        Member{"reply_to", &C::reply_to},   Member{"bcc_self", &C::bcc_self},
    };
};
