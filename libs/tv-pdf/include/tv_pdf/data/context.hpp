#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_core/locale.hpp"
#include "tv_pdf/theme.hpp"

// The data objects the templates receive: every value already finished text in
// the document's language. The builders are pure: they never fail, touch no
// storage and change none of their inputs.
namespace tv_pdf::data {

// What every value of one data object is written with.
struct RenderContext {
    tv_core::locale::NumberFormat number_format;  // of the business's locale
    std::string date_format;
    std::string language;   // of the labels and month names
    std::string currency;   // of every money text
    nlohmann::json labels;  // the built-in texts of the language over English, then the overrides
};

// The business's locale and date format, the language's labels (English where
// it lacks one) with the theme's non-blank label overrides on top.
[[nodiscard]] RenderContext render_context(const nlohmann::json& business,
                                           std::string_view language, std::string_view currency,
                                           const ThemeConfig& theme);

// The label entry of the key when it is a text, else the key itself.
[[nodiscard]] std::string label_or(const nlohmann::json& labels, std::string_view key);

// A YYYY-MM-DD date in the context's date format and language; any other text unchanged.
[[nodiscard]] std::string display_date(const RenderContext& ctx, std::string_view text);

// An amount in minor units in the context's currency and number format.
[[nodiscard]] std::string money_text(const RenderContext& ctx, std::int64_t amount);

// An amount taken off: the money text of its negation, so with U+2212 MINUS SIGN when positive.
[[nodiscard]] std::string deducted_text(const RenderContext& ctx, std::int64_t amount);

}  // namespace tv_pdf::data
