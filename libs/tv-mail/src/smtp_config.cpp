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
    if (*number > std::numeric_limits<std::uint16_t>::max())
        return std::unexpected(json::invalid_value(value, "u16"));
    return static_cast<std::uint16_t>(*number);
}

}  // namespace

std::expected<SmtpConfig, tv_core::CoreError> SmtpConfig::from_value(const nlohmann::json& value) {
    static const json::RecordReader<SmtpConfig> reader(
        "struct SmtpConfig", {
                                 json::field("host", &SmtpConfig::host),
                                 json::field_with("port", &SmtpConfig::port, read_port),
                                 json::field("security", &SmtpConfig::security),
                                 json::field("username", &SmtpConfig::username),
                                 json::field("from_name", &SmtpConfig::from_name),
                                 json::field("from_email", &SmtpConfig::from_email),
                                 json::field("reply_to", &SmtpConfig::reply_to),
                                 json::field("bcc_self", &SmtpConfig::bcc_self),
                             });
    return reader.read(value);
}

std::optional<SmtpConfig> SmtpConfig::from_text(std::string_view text) {
    auto value = json::parse_unique_members(text);
    if (!value)
        return std::nullopt;
    auto config = from_value(*value);
    if (!config)
        return std::nullopt;
    return std::move(*config);
}

nlohmann::ordered_json SmtpConfig::to_json() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["host"] = host;
    out["port"] = port;
    out["security"] = security;
    out["username"] = username;
    out["from_name"] = from_name;
    out["from_email"] = from_email;
    out["reply_to"] = reply_to ? nlohmann::ordered_json(*reply_to) : nullptr;
    out["bcc_self"] = bcc_self;
    return out;
}

}  // namespace tv_mail
