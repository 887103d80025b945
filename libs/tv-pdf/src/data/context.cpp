/*
 * Gathers what is needed to write figures, dates and labels for one document, then formats them
 * with it. The business decides the number and date formats, while the language passed in decides
 * the labels and the language of dates.
 */
#include "tv_pdf/data/context.hpp"

#include <limits>

#include "data/members.hpp"
#include "tv_core/date.hpp"
#include "tv_core/labels.hpp"
#include "tv_core/text.hpp"

namespace tv_pdf::data {

namespace m = members;
using nlohmann::json;

namespace {

// Later layers win: English first, so a key lacking in the chosen language still has text, then
// that language, then the theme's own labels.
json merged_labels(std::string_view language, const ThemeConfig& theme) {
    const json& table = tv_core::locale::labels();
    json labels = table.at("en");
    const auto own = table.find(language);
    if (own != table.end() && own->is_object()) {
        for (const auto& [key, text] : own->items())
            labels[key] = text;
    }
    // A blank override never hides a label; the others are used as typed.
    for (const auto& [key, text] : theme.labels) {
        if (!tv_core::trim(text).empty())
            labels[key] = text;
    }
    return labels;
}

}  // namespace

RenderContext render_context(const json& business, std::string_view language,
                             std::string_view currency, const ThemeConfig& theme) {
    const auto& locale = tv_core::locale::find_locale(m::text_or(business, "locale", "en-US"));
    RenderContext ctx;
    ctx.number_format = tv_core::locale::number_format(locale);
    // The business's own date format takes precedence over its locale's.
    ctx.date_format = m::text_or(business, "date_format", locale.date_format);
    ctx.language = language;
    ctx.currency = currency;
    ctx.labels = merged_labels(language, theme);
    return ctx;
}

// A missing label prints its key, so a heading never comes out empty for want of a translation.
std::string label_or(const json& labels, std::string_view key) {
    const json& entry = m::get(labels, key);
    return entry.is_string() ? entry.get<std::string>() : std::string(key);
}

// Text that does not parse as a date is printed as stored.
std::string display_date(const RenderContext& ctx, std::string_view text) {
    const auto date = tv_core::Date::parse(text);
    if (!date)
        return std::string(text);
    return tv_core::locale::format_date(*date, ctx.date_format, ctx.language);
}

std::string money_text(const RenderContext& ctx, std::int64_t amount) {
    return tv_core::locale::format_money(amount, ctx.currency, ctx.number_format);
}

std::string deducted_text(const RenderContext& ctx, std::int64_t amount) {
    // The amount negated, so a negative deduction shows no sign and never two, nor zero one.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // 500 prints as -500 and -500 as 500. The lowest value has no positive counterpart in 64 bits
    // and negating it would overflow, so it becomes the highest.
    return money_text(ctx, amount == lowest ? std::numeric_limits<std::int64_t>::max() : -amount);
}

}  // namespace tv_pdf::data
