#include "tv_pdf/theme.hpp"

#include <glib.h>
#include <algorithm>

#include <fmt/format.h>

namespace tv_pdf {
namespace {

using nlohmann::json;

std::string describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case json::value_t::number_float:
            return fmt::format("floating point `{}`", value.get<double>());
        case json::value_t::string:
            return fmt::format("string {}", value.dump());
        case json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

std::string invalid_type(std::string_view field, const json& value, std::string_view expected) {
    return fmt::format("{}: invalid type: {}, expected {}", field, describe(value), expected);
}

using Result = std::expected<void, std::string>;

Result read_field(std::string_view name, const json& v, std::string& out) {
    if (!v.is_string())
        return std::unexpected(invalid_type(name, v, "a string"));
    out = v.get<std::string>();
    return {};
}

Result read_field(std::string_view name, const json& v, bool& out) {
    if (!v.is_boolean())
        return std::unexpected(invalid_type(name, v, "a boolean"));
    out = v.get<bool>();
    return {};
}

Result read_field(std::string_view name, const json& v, double& out) {
    if (!v.is_number())
        return std::unexpected(invalid_type(name, v, "f64"));
    out = v.get<double>();
    return {};
}

Result read_field(std::string_view name, const json& v, std::map<std::string, std::string>& out) {
    if (!v.is_object())
        return std::unexpected(invalid_type(name, v, "a map"));
    std::map<std::string, std::string> labels;
    for (const auto& [key, text] : v.items()) {
        if (!text.is_string())
            return std::unexpected(invalid_type(name, text, "a string"));
        labels.emplace(key, text.get<std::string>());
    }
    out = std::move(labels);
    return {};
}

// Visits the twenty fields in declaration order with their JSON names.
template <typename Config, typename Fn>
void for_each_field(Config& c, Fn&& fn) {
    fn("theme", c.theme);
    fn("primary", c.primary);
    fn("accent", c.accent);
    fn("text_color", c.text_color);
    fn("font", c.font);
    fn("heading_font", c.heading_font);
    fn("size", c.size);
    fn("paper", c.paper);
    fn("margin", c.margin);
    fn("logo_height", c.logo_height);
    fn("show_logo", c.show_logo);
    fn("show_shipping", c.show_shipping);
    fn("show_item_description", c.show_item_description);
    fn("tax_column", c.tax_column);
    fn("show_unit", c.show_unit);
    fn("show_payment_details", c.show_payment_details);
    fn("show_status_stamp", c.show_status_stamp);
    fn("show_page_numbers", c.show_page_numbers);
    fn("show_amount_due_meta", c.show_amount_due_meta);
    fn("labels", c.labels);
}

constexpr std::size_t FIELD_COUNT = 20;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view value) {
    return std::ranges::find(names, value) != names.end();
}

bool is_theme_id(std::string_view value) {
    return std::ranges::any_of(THEME_PRESETS, [&](const auto& p) { return p.id == value; });
}

}  // namespace

std::expected<ThemeConfig, std::string> read_theme(const json& value) {
    ThemeConfig config;
    std::string error;
    if (value.is_object()) {
        for_each_field(config, [&](std::string_view name, auto& field) {
            if (!error.empty())
                return;
            auto it = value.find(name);
            if (it == value.end())
                return;
            if (auto r = read_field(name, *it, field); !r)
                error = r.error();
        });
    } else if (value.is_array()) {
        if (value.size() > FIELD_COUNT) {
            return std::unexpected(fmt::format(
                "invalid length {}, expected struct ThemeConfig with 20 elements", value.size()));
        }
        std::size_t index = 0;
        for_each_field(config, [&](std::string_view name, auto& field) {
            if (!error.empty() || index >= value.size())
                return;
            if (auto r = read_field(name, value[index], field); !r)
                error = r.error();
            ++index;
        });
    } else {
        return std::unexpected(
            fmt::format("invalid type: {}, expected struct ThemeConfig", describe(value)));
    }
    if (!error.empty())
        return std::unexpected(error);
    return config;
}

nlohmann::ordered_json theme_to_json(const ThemeConfig& config) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for_each_field(
        config, [&](std::string_view name, const auto& field) { out[std::string(name)] = field; });
    return out;
}

std::string theme_cfg_text(const ThemeConfig& config) {
    return theme_to_json(config).dump();
}

std::string sanitize_color(std::string_view value, std::string_view fallback) {
    bool valid =
        value.size() == 7 && value[0] == '#' && std::all_of(value.begin() + 1, value.end(), is_hex);
    return std::string(valid ? value : fallback);
}

void sanitize_theme(ThemeConfig& c) {
    const ThemeConfig d;
    c.primary = sanitize_color(c.primary, d.primary);
    c.accent = sanitize_color(c.accent, d.accent);
    c.text_color = sanitize_color(c.text_color, d.text_color);
    if (!one_of(THEME_FONTS, c.font))
        c.font = d.font;
    if (!one_of(THEME_FONTS, c.heading_font))
        c.heading_font = c.font;
    if (!is_theme_id(c.theme))
        c.theme = d.theme;
    if (c.paper != "us-letter")
        c.paper = "a4";
    c.size = std::clamp(c.size, 7.0, 13.0);
    c.logo_height = std::clamp(c.logo_height, 6.0, 40.0);
}

ThemeConfig apply_theme_choice(ThemeConfig config, std::optional<std::string_view> document_theme) {
    if (!document_theme || document_theme->empty() || *document_theme == config.theme) {
        return config;
    }
    config.theme = is_theme_id(*document_theme) ? std::string(*document_theme) : "classic";
    return config;
}

std::string sanitize_file_name(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    const char* p = title.data();
    const char* end = p + title.size();
    while (p < end) {
        gunichar ch = g_utf8_get_char_validated(p, end - p);
        if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2)) {
            out += '-';  // a byte that is not UTF-8 is no character worth keeping
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        bool keep = ch == ' ' || ch == '-' || ch == '_' || ch == '.';
        switch (g_unichar_type(ch)) {
            case G_UNICODE_UPPERCASE_LETTER:
            case G_UNICODE_LOWERCASE_LETTER:
            case G_UNICODE_TITLECASE_LETTER:
            case G_UNICODE_MODIFIER_LETTER:
            case G_UNICODE_OTHER_LETTER:
            case G_UNICODE_DECIMAL_NUMBER:
            case G_UNICODE_LETTER_NUMBER:
            case G_UNICODE_OTHER_NUMBER:
                keep = true;
                break;
            default:
                break;
        }
        if (keep) {
            out.append(p, next);
        } else {
            out += '-';
        }
        p = next;
    }
    auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

}  // namespace tv_pdf
