#include "tv_pdf/theme.hpp"

#include <glib.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "tv_core/json_reader.hpp"

namespace tv_pdf {
namespace {

using nlohmann::json;
namespace cj = tv_core::json;

cj::Result<double> read_number(const json& v) {
    if (!v.is_number())
        return std::unexpected(cj::invalid_type(v, "f64"));
    return v.get<double>();
}

cj::Result<std::map<std::string, std::string>> read_labels(const json& v) {
    if (!v.is_object())
        return std::unexpected(cj::invalid_type(v, "a map"));
    std::map<std::string, std::string> labels;
    for (const auto& [key, text] : v.items()) {
        auto t = cj::read_string(text);
        if (!t)
            return std::unexpected(t.error());
        labels.emplace(key, std::move(*t));
    }
    return labels;
}

const cj::RecordReader<ThemeConfig>& reader() {
    using T = ThemeConfig;
    static const cj::RecordReader<T> r(
        "struct ThemeConfig", {cj::field("theme", &T::theme),
                               cj::field("primary", &T::primary),
                               cj::field("accent", &T::accent),
                               cj::field("text_color", &T::text_color),
                               cj::field("font", &T::font),
                               cj::field("heading_font", &T::heading_font),
                               cj::field_with("size", &T::size, read_number),
                               cj::field("paper", &T::paper),
                               cj::field("margin", &T::margin),
                               cj::field_with("logo_height", &T::logo_height, read_number),
                               cj::field("show_logo", &T::show_logo),
                               cj::field("show_shipping", &T::show_shipping),
                               cj::field("show_item_description", &T::show_item_description),
                               cj::field("tax_column", &T::tax_column),
                               cj::field("show_unit", &T::show_unit),
                               cj::field("show_payment_details", &T::show_payment_details),
                               cj::field("show_status_stamp", &T::show_status_stamp),
                               cj::field("show_page_numbers", &T::show_page_numbers),
                               cj::field("show_amount_due_meta", &T::show_amount_due_meta),
                               cj::field_with("labels", &T::labels, read_labels)});
    return r;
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

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view value) {
    return std::ranges::find(names, value) != names.end();
}

// Unicode's Alphabetic property, not only the letter categories: the vowel
// signs of Indic scripts are marks that belong to their words.
bool is_alphanumeric(gunichar ch) {
    auto c = static_cast<UChar32>(ch);
    if (u_isUAlphabetic(c))
        return true;
    auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_theme_id(std::string_view value) {
    return std::ranges::any_of(THEME_PRESETS, [&](const auto& p) { return p.id == value; });
}

}  // namespace

std::expected<ThemeConfig, tv_core::CoreError> ThemeConfig::from_value(const json& value) {
    return reader().read(value);
}

nlohmann::ordered_json theme_to_json(const ThemeConfig& config) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for_each_field(
        config, [&](std::string_view name, const auto& field) { out[std::string(name)] = field; });
    return out;
}

std::string theme_cfg_text(const ThemeConfig& config) {
    // Label texts that are not UTF-8 must not abort the render.
    return theme_to_json(config).dump(-1, ' ', false,
                                      nlohmann::ordered_json::error_handler_t::replace);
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
        bool keep = ch == ' ' || ch == '-' || ch == '_' || ch == '.' || is_alphanumeric(ch);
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
