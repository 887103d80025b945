/*
 * Reads and writes ThemeConfig as JSON, brings its values into the accepted sets and ranges, and
 * turns document titles into file names. Reading a size checks only that it is a number, so 50
 * passes until sanitize_theme clamps it; that step replaces bad values and reports nothing.
 * apply_theme_choice then lets a single document override the theme id.
 */
#include "tv_pdf/theme.hpp"

#include <glib.h>

#include <algorithm>

#include "tv_core/icu_library.hpp"
#include "tv_core/json_fields.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/one_of.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf {
namespace {

using nlohmann::json;
namespace cj = tv_core::json;

// Whole numbers count too, so 10 reads as 10.0, while the text "10" is an error.
cj::Result<double> read_number(const json& v) {
    if (!v.is_number())
        return std::unexpected(cj::invalid_type(v, "f64"));
    return v.get<double>();
}

using Labels = std::map<std::string, std::string>;

cj::Result<Labels> read_labels(const json& v) {
    if (!v.is_object())
        return std::unexpected(cj::invalid_type(v, "a map"));
    Labels labels;
    // One value that is not a text fails the whole map.
    for (const auto& [key, text] : v.items())
        labels.emplace(key, TV_TRY(cj::read_string(text)));
    return labels;
}

// Sizes are any JSON number, and the labels a map of texts; the other members
// are read by their types.
const cj::RecordReader<ThemeConfig>& reader() {
    static const cj::RecordReader<ThemeConfig> r = cj::fields_reader<ThemeConfig>({
        cj::field_with("size", &ThemeConfig::size, read_number),
        cj::field_with("logo_height", &ThemeConfig::logo_height, read_number),
        cj::field_with("labels", &ThemeConfig::labels, read_labels),
    });
    return r;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unicode's Alphabetic property, not only the letter categories: the vowel
// signs of Indic scripts are marks that belong to their words. ASCII is
// answered without ICU, which a name of plain letters then never loads.
bool is_alphanumeric(gunichar ch) {
    if (ch < 0x80)
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    auto c = static_cast<UChar32>(ch);
    if (tv_core::libicu().is_u_alphabetic(c))
        return true;
    auto type = tv_core::libicu().char_type(c);
    // Catches number characters that are not alphabetic, such as a superscript two.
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
    return cj::fields_to_json(config);
}

std::string theme_cfg_text(const ThemeConfig& config) {
    // Label texts that are not UTF-8 must not abort the render.
    return tv_core::json::to_text_replacing(theme_to_json(config));
}

std::string sanitize_color(std::string_view value, std::string_view fallback) {
    // The length is tested first, so an empty value never reaches value[0]. "#1a2B3c" passes,
    // while "#fff" gives the fallback, which is not checked itself.
    bool valid =
        value.size() == 7 && value[0] == '#' && std::all_of(value.begin() + 1, value.end(), is_hex);
    return std::string(valid ? value : fallback);
}

void sanitize_theme(ThemeConfig& c) {
    const ThemeConfig d;
    c.primary = sanitize_color(c.primary, d.primary);
    c.accent = sanitize_color(c.accent, d.accent);
    c.text_color = sanitize_color(c.text_color, d.text_color);
    if (!tv_core::one_of(THEME_FONTS, c.font))
        c.font = d.font;
    // Falls back to the body font, not to the default heading font, so c.font must be settled
    // before this.
    if (!tv_core::one_of(THEME_FONTS, c.heading_font))
        c.heading_font = c.font;
    if (!is_theme_id(c.theme))
        c.theme = d.theme;
    if (c.paper != "us-letter")
        c.paper = "a4";
    // A size of 20 becomes 13, and 5 becomes 7.
    c.size = std::clamp(c.size, 7.0, 13.0);
    c.logo_height = std::clamp(c.logo_height, 6.0, 40.0);
}

ThemeConfig apply_theme_choice(ThemeConfig config, std::optional<std::string_view> document_theme) {
    // No choice, an empty one or the current theme leaves the config as it is. An unknown id
    // becomes "classic" and does not keep the configured theme.
    if (!document_theme || document_theme->empty() || *document_theme == config.theme) {
        return config;
    }
    config.theme = is_theme_id(*document_theme) ? std::string(*document_theme) : "classic";
    return config;
}

// Keeps letters, digits, spaces, hyphens, underscores and dots, and turns each other character
// into one hyphen: "Inv/7: A" becomes "Inv-7- A". Only outer spaces are trimmed, and a title of
// nothing but spaces gives an empty text.
std::string sanitize_file_name(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    const char* p = title.data();
    const char* end = p + title.size();
    while (p < end) {
        gunichar ch = g_utf8_get_char_validated(p, end - p);
        if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2)) {
            out += '-';  // a byte that is not UTF-8 is no character worth keeping
            // Stepping a single byte finds a valid character right after a broken one; three stray
            // bytes give three hyphens.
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

std::string pdf_file_name(std::string_view title) {
    std::string stem = sanitize_file_name(title);
    // The limit is in bytes and leaves out the ".pdf". The stem is longer than the limit here, so
    // stem[cut] exists.
    if (stem.size() > PDF_NAME_STEM_BYTES) {
        std::size_t cut = PDF_NAME_STEM_BYTES;
        // Never inside a character: back off the bytes that continue one.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    return stem + ".pdf";
}

}  // namespace tv_pdf
