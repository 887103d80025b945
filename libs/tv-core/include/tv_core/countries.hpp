#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

// The countries a business can be set up for, with their tax presets: the
// business commands fill new businesses from them, the page lists them, and
// addresses print a country's name from its code.
namespace tv_core {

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

// In a fixed order; the last row, OTHER, has no taxes.
extern const std::array<CountryPreset, 42> COUNTRY_PRESETS;

// The preset of a country code, ASCII letters compared without regard to case.
[[nodiscard]] const CountryPreset* find_country_preset(std::string_view code);

}  // namespace tv_core
