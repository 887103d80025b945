#pragma once

#include <string_view>
#include <tuple>

#include "tv_pdf/theme.hpp"

namespace tv_pdf {

// One member of ThemeConfig and its JSON name.
template <typename T>
struct ThemeField {
    using Value = T;
    std::string_view name;
    T ThemeConfig::*member;
};

// Every member of ThemeConfig, in declaration order: the key order of its JSON
// form, the element order of its array form, and the order the templates
// check the `cfg` text in.
inline constexpr std::tuple THEME_FIELDS{
    ThemeField{"theme", &ThemeConfig::theme},
    ThemeField{"primary", &ThemeConfig::primary},
    ThemeField{"accent", &ThemeConfig::accent},
    ThemeField{"text_color", &ThemeConfig::text_color},
    ThemeField{"font", &ThemeConfig::font},
    ThemeField{"heading_font", &ThemeConfig::heading_font},
    ThemeField{"size", &ThemeConfig::size},
    ThemeField{"paper", &ThemeConfig::paper},
    ThemeField{"margin", &ThemeConfig::margin},
    ThemeField{"logo_height", &ThemeConfig::logo_height},
    ThemeField{"show_logo", &ThemeConfig::show_logo},
    ThemeField{"show_shipping", &ThemeConfig::show_shipping},
    ThemeField{"show_item_description", &ThemeConfig::show_item_description},
    ThemeField{"tax_column", &ThemeConfig::tax_column},
    ThemeField{"show_unit", &ThemeConfig::show_unit},
    ThemeField{"show_payment_details", &ThemeConfig::show_payment_details},
    ThemeField{"show_status_stamp", &ThemeConfig::show_status_stamp},
    ThemeField{"show_page_numbers", &ThemeConfig::show_page_numbers},
    ThemeField{"show_amount_due_meta", &ThemeConfig::show_amount_due_meta},
    ThemeField{"labels", &ThemeConfig::labels},
};

// Calls fn(field) for every member, in order.
template <typename Fn>
void for_each_theme_field(Fn&& fn) {
    std::apply([&](const auto&... field) { (fn(field), ...); }, THEME_FIELDS);
}

}  // namespace tv_pdf
