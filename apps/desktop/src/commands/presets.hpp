#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// The fixed tables the page fills its lists from; the business commands use
// the country presets too.
namespace commands {

struct PresetTax {
    std::string_view name;
    std::string_view rate;  // decimal text in percent, may be negative
    bool compound = false;
};

struct CountryPreset {
    std::string_view code;  // ISO 3166 alpha-2, or OTHER
    std::string_view name;
    std::string_view currency;
    std::string_view locale;
    std::string_view tax_id_label;
    std::string_view price_mode;
    std::initializer_list<PresetTax> taxes;
};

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

extern const std::array<CountryPreset, 42> COUNTRY_PRESETS;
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

// The preset of a country code, ASCII letters compared without regard to case.
[[nodiscard]] const CountryPreset* find_country_preset(std::string_view code);

}  // namespace commands
