/*
 * Turns the static tables of currencies, locales, countries, mail servers and themes, and the
 * short string lists, into one JSON object for the page. reference_data_body calls a builder for
 * the larger keys, and the table builders share rows_of, which maps rows to an array through a
 * lambda. The "reference_data" command runs that body without state or arguments.
 */
#include "tv_app/commands/reference_data.hpp"

#include "tv_app/commands/presets.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/money.hpp"
#include "tv_pdf/theme.hpp"

namespace commands {

using nlohmann::json;

namespace {

// The array keeps the table's order, so the page gets its lists as the tables are written.
// Starting from json::array() makes an empty table come out as [], where a default-made value
// would be null.
template <typename Rows, typename Row>
json rows_of(const Rows& rows, Row&& row) {
    json out = json::array();
    for (const auto& r : rows)
        out.push_back(row(r));
    return out;
}

json strings_of(std::span<const std::string_view> values) {
    // The parentheses matter: braces around v could give a one-element array instead of a plain
    // string.
    return rows_of(values, [](std::string_view v) { return json(v); });
}

json currencies() {
    return rows_of(tv_core::money::CURRENCIES, [](const auto& c) {
        return json{
            {"code", c.code}, {"exponent", c.exponent}, {"name", c.name}, {"symbol", c.symbol}};
    });
}

json locales() {
    return rows_of(tv_core::locale::LOCALES, [](const auto& l) {
        return json{{"code", l.code},
                    {"date_format", l.date_format},
                    {"decimal", l.decimal},
                    {"group", l.group},
                    {"indian", l.indian},
                    {"lang", l.lang},
                    {"name", l.name},
                    {"symbol_before", l.symbol_before},
                    {"symbol_space", l.symbol_space}};
    });
}

json presets() {
    return rows_of(COUNTRY_PRESETS, [](const CountryPreset& p) {
        return json{{"code", p.code},
                    {"currency", p.currency},
                    {"locale", p.locale},
                    {"name", p.name},
                    {"price_mode", p.price_mode},
                    {"tax_id_label", p.tax_id_label},
                    {"taxes", rows_of(p.taxes, [](const PresetTax& t) {
                         // A country without taxes gets an empty array here, so the "taxes" key is
                         // present in every preset.
                         return json{{"compound", t.compound}, {"name", t.name}, {"rate", t.rate}};
                     })}};
    });
}

json smtp_presets() {
    return rows_of(SMTP_PRESETS, [](const SmtpPreset& s) {
        return json{{"help", s.help}, {"host", s.host}, {"id", s.id},
                    {"name", s.name}, {"port", s.port}, {"security", s.security}};
    });
}

json themes() {
    return rows_of(tv_pdf::THEME_PRESETS, [](const tv_pdf::ThemePreset& t) {
        return json{{"accent", t.accent},  {"description", t.description},
                    {"font", t.font},      {"heading_font", t.heading_font},
                    {"id", t.id},          {"name", t.name},
                    {"primary", t.primary}};
    });
}

// The theme's own writer keeps declaration order; read back it becomes a
// generic map with its keys in byte order, the numbers still floating point.
json theme_defaults() {
    // parse throws on bad text instead of returning an error, so this step relies on the writer
    // giving valid JSON.
    return json::parse(
        tv_core::json::to_text_replacing(tv_pdf::theme_to_json(tv_pdf::ThemeConfig::defaults())));
}

// Static storage keeps the span from reference_commands valid for the whole run.
constexpr CommandRow COMMANDS[] = {
    {"reference_data", Runs::reading, handler<reference_data_body>},
};

}  // namespace

json reference_data_body() {
    // nlohmann builds an object here because each element is a pair that begins with a string; one
    // element of another shape would turn the whole reply into an array.
    return json{
        {"currencies", currencies()},
        {"date_formats", strings_of(DATE_FORMATS)},
        {"document_languages", rows_of(DOCUMENT_LANGUAGES,
                                       [](const DocumentLanguage& l) {
                                           return json{{"code", l.code}, {"name", l.name}};
                                       })},
        {"fonts", strings_of(FONT_FAMILIES)},
        {"locales", locales()},
        {"payment_methods", strings_of(PAYMENT_METHODS)},
        {"presets", presets()},
        {"smtp_presets", smtp_presets()},
        {"theme_defaults", theme_defaults()},
        {"themes", themes()},
    };
}

std::span<const CommandRow> reference_commands() {
    return COMMANDS;
}

}  // namespace commands
