#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tv_core/countries.hpp"

// The fixed tables the page fills its lists from.
namespace commands {

struct SmtpPreset {
    std::string_view id;
    std::string_view name;
    std::string_view host;
    std::uint16_t port;
    std::string_view security;  // "starttls" or "tls"
    std::string_view help;
};

struct DocumentLanguage {
    std::string_view code;
    std::string_view name;
};

extern const std::array<SmtpPreset, 7> SMTP_PRESETS;

inline constexpr std::array<std::string_view, 9> DATE_FORMATS = {
    "MMM D, YYYY", "D MMM YYYY", "DD MMM YYYY", "D MMMM YYYY", "MM/DD/YYYY",
    "DD/MM/YYYY",  "DD.MM.YYYY", "DD-MM-YYYY",  "YYYY-MM-DD",
};

inline constexpr std::array<DocumentLanguage, 5> DOCUMENT_LANGUAGES = {{
    {"en", "English"},
    {"es", "Español"},
    {"pt", "Português"},
    {"fr", "Français"},
    {"de", "Deutsch"},
}};

inline constexpr std::array<std::string_view, 6> FONT_FAMILIES = {
    "Inter", "Poppins", "Lato", "Noto Sans", "IBM Plex Serif", "Noto Serif",
};

inline constexpr std::array<std::string_view, 9> PAYMENT_METHODS = {
    "bank_transfer", "card", "cash", "cheque", "paypal", "stripe", "mobile_money", "pix", "other",
};

// The country table lives in tv-core, where the document builders read its names too.
using tv_core::COUNTRY_PRESETS;
using tv_core::CountryPreset;
using tv_core::find_country_preset;
using tv_core::PresetTax;

}  // namespace commands
