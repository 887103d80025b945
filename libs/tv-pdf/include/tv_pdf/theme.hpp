#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_core/error.hpp"
#include "tv_core/json_fields.hpp"

namespace tv_pdf {

// A business's document theme; the initialisers are the defaults. Its members
// and their JSON names are listed once more, in this order, in its field list
// (below): the key order of its JSON form and of the `cfg` text the templates
// receive, the element order of its array form, the order the templates check
// `cfg` in, and the page's ThemeConfig.
struct ThemeConfig {
    std::string theme = "classic";
    std::string primary = "#1e40af";
    std::string accent = "#0ea5e9";
    std::string text_color = "#1f2937";
    std::string font = "Inter";
    std::string heading_font = "Inter";
    double size = 10.0;  // points
    std::string paper = "a4";
    std::string margin = "normal";
    double logo_height = 16.0;  // millimetres
    bool show_logo = true;
    bool show_shipping = true;
    bool show_item_description = true;
    std::string tax_column = "auto";
    bool show_unit = false;
    bool show_payment_details = true;
    bool show_status_stamp = true;
    bool show_page_numbers = true;
    bool show_amount_due_meta = true;
    std::map<std::string, std::string> labels;

    static ThemeConfig defaults() { return {}; }

    // Reads a stored or submitted theme: an object by key (unknown keys
    // ignored, missing ones defaulted) or an array by position. A member of
    // the wrong type, null included, makes the whole value unreadable.
    [[nodiscard]] static std::expected<ThemeConfig, tv_core::CoreError> from_value(
        const nlohmann::json& value);

    bool operator==(const ThemeConfig&) const = default;
};

struct ThemePreset {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::string_view primary;
    std::string_view accent;
    std::string_view font;
    std::string_view heading_font;
};

inline constexpr std::array<ThemePreset, 8> THEME_PRESETS{{
    {"classic", "Classic", "Timeless layout with a coloured rule and tinted table header.",
     "#1e40af", "#0ea5e9", "Inter", "Inter"},
    {"modern", "Modern", "Full-width colour band header with striped rows.", "#0f766e", "#14b8a6",
     "Inter", "Poppins"},
    {"minimal", "Minimal", "Quiet, airy and monochrome with hairline rules.", "#111827", "#6b7280",
     "Inter", "Inter"},
    {"bold", "Bold", "Big title, dark table header and a strong total.", "#dc2626", "#111827",
     "Poppins", "Poppins"},
    {"elegant", "Elegant", "Centred serif letterhead with fine double rules.", "#7c2d12", "#a16207",
     "IBM Plex Serif", "IBM Plex Serif"},
    {"corporate", "Corporate", "Structured info panel and solid header row.", "#1e3a8a", "#2563eb",
     "Lato", "Lato"},
    {"compact", "Compact", "Dense layout that fits long item lists on fewer pages.", "#334155",
     "#0284c7", "Noto Sans", "Noto Sans"},
    {"creative", "Creative", "Playful shapes, rounded table and a pill number badge.", "#7c3aed",
     "#f59e0b", "Poppins", "Poppins"},
}};

// The font names a theme may choose; the embedded fonts hold exactly these families.
inline constexpr std::array<std::string_view, 6> THEME_FONTS{
    "Inter", "Lato", "Poppins", "Noto Sans", "Noto Serif", "IBM Plex Serif"};

// The JSON object form, keys in declaration order.
[[nodiscard]] nlohmann::ordered_json theme_to_json(const ThemeConfig& config);

// The compact `cfg` text handed to the templates.
[[nodiscard]] std::string theme_cfg_text(const ThemeConfig& config);

// "#rrggbb" (either case) passes through unchanged; anything else gives `fallback`.
[[nodiscard]] std::string sanitize_color(std::string_view value, std::string_view fallback);

// Replaces every value the templates cannot use; called on a copy before each compile.
void sanitize_theme(ThemeConfig& config);

// A document's own theme name changes only the layout, never the business's
// colours, fonts or options.
[[nodiscard]] ThemeConfig apply_theme_choice(ThemeConfig config,
                                             std::optional<std::string_view> document_theme);

// Keeps Unicode letters and numbers, space, '-', '_' and '.'; every other
// character becomes '-'; the result is trimmed.
[[nodiscard]] std::string sanitize_file_name(std::string_view title);

// A file system takes at most 255 bytes in a name: the sanitised title is cut
// to PDF_NAME_STEM_BYTES on a character boundary, then ".pdf" follows.
inline constexpr std::size_t PDF_NAME_STEM_BYTES = 251;
[[nodiscard]] std::string pdf_file_name(std::string_view title);

}  // namespace tv_pdf

template <>
struct tv_core::json::RecordFields<tv_pdf::ThemeConfig> {
    using T = tv_pdf::ThemeConfig;
    static constexpr std::string_view name = "ThemeConfig";
    static constexpr std::tuple fields{
        Member{"theme", &T::theme},
        Member{"primary", &T::primary},
        Member{"accent", &T::accent},
        Member{"text_color", &T::text_color},
        Member{"font", &T::font},
        Member{"heading_font", &T::heading_font},
        Member{"size", &T::size},
        Member{"paper", &T::paper},
        Member{"margin", &T::margin},
        Member{"logo_height", &T::logo_height},
        Member{"show_logo", &T::show_logo},
        Member{"show_shipping", &T::show_shipping},
        Member{"show_item_description", &T::show_item_description},
        Member{"tax_column", &T::tax_column},
        Member{"show_unit", &T::show_unit},
        Member{"show_payment_details", &T::show_payment_details},
        Member{"show_status_stamp", &T::show_status_stamp},
        Member{"show_page_numbers", &T::show_page_numbers},
        Member{"show_amount_due_meta", &T::show_amount_due_meta},
        Member{"labels", &T::labels},
    };
};
