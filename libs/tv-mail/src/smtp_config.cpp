/*
 * Converts SMTP settings between JSON and SmtpConfig. from_value reports what was wrong with a
 * value, while from_text, meant for stored text, runs it after parsing and turns either failure
 * into nullopt.
 */
#include "tv_mail/smtp_config.hpp"

#include <limits>

#include "tv_core/json_parse.hpp"
#include "tv_core/json_reader.hpp"

namespace tv_mail {

namespace json = tv_core::json;

namespace {

json::Result<std::uint16_t> read_port(const nlohmann::json& value) {
    auto number = json::read_u64(value);
    if (!number)
        return std::unexpected(std::move(number).error());
    // Checked before the cast, which would wrap: 70000 would become port 4464.
    if (*number > std::numeric_limits<std::uint16_t>::max())
        return std::unexpected(json::invalid_value(value, "u16"));
    return static_cast<std::uint16_t>(*number);
}

}  // namespace

std::expected<SmtpConfig, tv_core::CoreError> SmtpConfig::from_value(const nlohmann::json& value) {
    // Built on the first call and reused by later ones.
    static const json::RecordReader<SmtpConfig> reader = json::fields_reader<SmtpConfig>(
        "struct SmtpConfig", {json::field_with("port", &SmtpConfig::port, read_port)});
    return reader.read(value);
}

std::optional<SmtpConfig> SmtpConfig::from_text(std::string_view text) {
    // A repeated member name fails here, before any field is read.
    auto value = json::parse_unique_members(text);
    if (!value)
        return std::nullopt;
    auto config = from_value(*value);
    if (!config)
        return std::nullopt;
    return std::move(*config);
}

nlohmann::ordered_json SmtpConfig::to_json() const {
    return json::fields_to_json(*this);
}

}  // namespace tv_mail
