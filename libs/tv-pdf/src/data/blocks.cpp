/*
 * Turns stored business and customer rows, tax breakdowns and statuses into the JSON blocks that a
 * printed document is put together from. Text from the rows passes through one reader that treats
 * missing, non-string and blank values alike, so the builders only ask whether a value is present.
 * Address lines are worked out once and serve the business block as well as the billing block. Tax
 * rates and prices are parsed as decimals, with a fallback for text that does not parse. Nothing
 * is kept between calls; labels, currency and number format come in as arguments.
 */
#include "tv_pdf/data/blocks.hpp"

#include <algorithm>
#include <array>

#include "data/members.hpp"
#include "tv_core/ascii.hpp"
#include "tv_core/countries.hpp"
#include "tv_core/money.hpp"
#include "tv_core/text.hpp"

namespace tv_pdf::data {

namespace m = members;
using nlohmann::json;

namespace {

// The countries whose city line reads postal code, then city.
constexpr std::array<std::string_view, 19> POSTAL_FIRST_COUNTRIES{
    "DE", "AT", "CH", "FR", "BE", "ES", "PT", "IT", "NL", "DK",
    "SE", "NO", "FI", "PL", "CZ", "BR", "MX", "AR", "CL"};

// Full Unicode upper case (ß becomes SS); country codes are compared in it.
std::string upper(std::string_view text) {
    return tv_core::upper_case(text);
}

// The present ones of `parts`, joined.
std::string join_present(std::initializer_list<const std::optional<std::string>*> parts,
                         std::string_view separator) {
    // An empty string counts as absent, so the result of one call can be passed to another as a
    // part: "" and "CA" with ", " give "CA", with no stray separator.
    std::string out;
    for (const auto* part : parts) {
        if (!*part || (*part)->empty())
            continue;
        if (!out.empty())
            out += separator;
        out += **part;
    }
    return out;
}

std::string labelled(std::string_view label, std::string_view value) {
    std::string out(label);
    out += ": ";
    out += value;
    return out;
}

// Keeps the order given and skips absent values; with none present the result is an empty array,
// not null.
json texts_of(std::initializer_list<std::optional<std::string>> values) {
    json out = json::array();
    for (const auto& v : values)
        if (v)
            out.push_back(*v);
    return out;
}

// Dereferences `text` unchecked, so callers must test it first. Letter case counts, and the row's
// name is trimmed by field_text before comparing.
bool same_as_name(const std::optional<std::string>& text, const json& row) {
    const auto name = field_text(row, "", "name");
    return name && *text == *name;
}

}  // namespace

std::optional<std::string> field_text(const json& object, std::string_view prefix,
                                      std::string_view key) {
    std::string name(prefix);
    // The prefix lets one customer row hold several addresses: "billing_" and "city" read the
    // member "billing_city".
    name += key;
    const json& v = m::get(object, name);
    if (!v.is_string())
        return std::nullopt;
    const std::string_view trimmed = tv_core::trim(v.get_ref<const std::string&>());
    if (trimmed.empty())
        return std::nullopt;
    // Copied out, because `trimmed` is only a view into the caller's JSON.
    return std::string(trimmed);
}

// Gives the street lines, then the city line, then the country. Absent parts leave no blank line,
// so the result may be empty.
std::vector<std::string> address_lines(const json& object, std::string_view prefix,
                                       std::optional<std::string_view> home_country) {
    std::vector<std::string> lines;
    for (const char* key : {"line1", "line2"})
        if (auto line = field_text(object, prefix, key))
            lines.push_back(std::move(*line));

    const auto country = field_text(object, prefix, "country");
    const auto city = field_text(object, prefix, "city");
    const auto region = field_text(object, prefix, "region");
    const auto postal = field_text(object, prefix, "postal_code");
    const std::string country_upper = country ? upper(*country) : std::string();

    // The address's own country decides the layout. Only an address without a country borrows the
    // home country's. A country that is not a two-letter code, such as "Germany", gets no layout
    // and so the city-first form, even when the home country is "DE".
    std::optional<std::string> layout;
    if (country && country_upper.size() == 2)
        layout = country_upper;
    else if (!country && home_country && home_country->size() == 2)
        layout = std::string(*home_country);  // as stored: no case conversion
    const bool postal_first = layout && std::ranges::find(POSTAL_FIRST_COUNTRIES, *layout) !=
                                            POSTAL_FIRST_COUNTRIES.end();

    std::string city_line;
    // Postal code first: "80331", "Munich" and "Bavaria" give "80331 Munich, Bavaria". Otherwise
    // "Austin", "TX" and "78701" give "Austin, TX 78701". Joining in two steps keeps the
    // separators right when a part is absent.
    if (postal_first) {
        const std::optional<std::string> place = join_present({&postal, &city}, " ");
        city_line = join_present({&place, &region}, ", ");
    } else {
        const std::optional<std::string> rest = join_present({&region, &postal}, " ");
        city_line = join_present({&city, &rest}, ", ");
    }
    if (!city_line.empty())
        lines.push_back(std::move(city_line));

    // The country is left out when it matches the home country, ignoring ASCII case. Without a
    // home country it is printed whenever present. One with no preset, or with the preset "OTHER",
    // prints as its upper-case text.
    if (country && !(home_country && tv_core::ascii::iequals(*home_country, *country))) {
        const tv_core::CountryPreset* preset = tv_core::find_country_preset(country_upper);
        lines.push_back(preset && preset->code != "OTHER" ? std::string(preset->name)
                                                          : country_upper);
    }
    return lines;
}

// The business's own ids and address. No labels are passed in, so a tax id without its own label
// gets the fixed text "Tax ID" in every language.
json business_block(const json& business) {
    json ids = json::array();
    if (auto tax_id = field_text(business, "", "tax_id")) {
        ids.push_back(
            labelled(field_text(business, "", "tax_id_label").value_or("Tax ID"), *tax_id));
    }
    // An extra id needs both a label and a value; a half-filled one is skipped. A null value here
    // iterates as empty.
    for (const json& extra : m::get(business, "extra_ids")) {
        auto label = field_text(extra, "", "label");
        auto value = field_text(extra, "", "value");
        if (label && value)
            ids.push_back(labelled(*label, *value));
    }

    // The legal name gets a line only when it differs from the name, which would otherwise print
    // twice.
    json lines = json::array();
    if (auto legal = field_text(business, "", "legal_name");
        legal && !same_as_name(legal, business))
        lines.push_back(*legal);
    // The business's columns under the names address_lines reads.
    const json address = {{"line1", m::get(business, "address_line1")},
                          {"line2", m::get(business, "address_line2")},
                          {"city", m::get(business, "city")},
                          {"region", m::get(business, "region")},
                          {"postal_code", m::get(business, "postal_code")},
                          {"country", m::get(business, "country")}};
    for (auto& line : address_lines(address, "", std::nullopt))
        lines.push_back(std::move(line));

    return {
        {"name", field_text(business, "", "name").value_or("")},
        {"lines", std::move(lines)},
        {"contact", texts_of({field_text(business, "", "email"), field_text(business, "", "phone"),
                              field_text(business, "", "website")})},
        {"ids", std::move(ids)}};
}

// Like business_block, but the heading and the tax id's label come from the document's labels, and
// the home country is passed on so that a domestic address omits its country.
json bill_to_block(const json& customer, const json& labels,
                   std::optional<std::string_view> home_country) {
    json lines = json::array();
    if (auto company = field_text(customer, "", "company");
        company && !same_as_name(company, customer))
        lines.push_back(*company);
    for (auto& line : address_lines(customer, "billing_", home_country))
        lines.push_back(std::move(line));

    json ids = json::array();
    if (auto tax_id = field_text(customer, "", "tax_id"))
        ids.push_back(labelled(label_or(labels, "tax_id"), *tax_id));

    return {{"heading", label_or(labels, "bill_to")},
            {"name", field_text(customer, "", "name").value_or("")},
            {"lines", std::move(lines)},
            {"contact",
             texts_of({field_text(customer, "", "email"), field_text(customer, "", "phone")})},
            {"ids", std::move(ids)}};
}

json totals_rows(const json& breakdown, bool inclusive, const RenderContext& ctx) {
    json rows = json::array();
    if (!breakdown.is_array())
        return rows;
    for (const json& entry : breakdown) {
        const std::int64_t amount = m::integer(entry, "amount");
        const auto rate = m::string(entry, "rate");
        // A zero amount is dropped when its rate is missing or zero, but stays at a rate such as
        // "20", so the reader sees that the tax applied and came to nothing.
        if (amount == 0 && !(rate && plain_decimal(*rate) != "0"))
            continue;
        std::string label = tax_label(m::text_or(entry, "name", ""), rate.value_or("0"));
        // With inclusive prices the tax is already inside the total, so the label has to say so
        // rather than read as an addition.
        if (inclusive)
            label = label_or(ctx.labels, "total_includes_tax") + " " + label;
        rows.push_back(
            {{"label", std::move(label)}, {"value", money_text(ctx, amount)}, {"strong", false}});
    }
    return rows;
}

json status_stamp(std::string_view status, const json& labels) {
    struct Stamp {
        std::string_view status;
        std::string_view color;
    };
    static constexpr Stamp STAMPS[] = {
        {"overdue", "#dc2626"}, {"draft", "#9ca3af"}, {"paid", "#16a34a"}, {"void", "#6b7280"}};
    for (const Stamp& s : STAMPS) {
        // The status is also the label key, so a new stamp needs a label of the same name. Any
        // status outside the table gives null, meaning no stamp.
        if (s.status == status)
            return {{"text", label_or(labels, s.status)}, {"color", s.color}};
    }
    return nullptr;
}

// "VAT" at "20" becomes "VAT (20%)", while a name that already holds a percent sign, such as "VAT
// 20%", is kept as it is so the rate does not appear twice.
std::string tax_label(std::string_view name, std::string_view rate) {
    if (name.find('%') != std::string_view::npos)
        return std::string(name);
    std::string out(name);
    out += " (";
    out += plain_decimal(rate);
    out += "%)";
    return out;
}

// Text that is not a number comes back unchanged, so a damaged rate still shows what was stored.
std::string plain_decimal(std::string_view text) {
    const auto value = decimal_from_text(text);
    return value ? value->normalized().to_string() : std::string(text);
}

// Unlike plain_decimal, unreadable text is not echoed: it is priced as a default Decimal, so the
// result is always a formatted price.
std::string price_text(const RenderContext& ctx, std::string_view text) {
    return tv_core::locale::format_price(
        decimal_from_text(tv_core::trim(text)).value_or(tv_core::Decimal{}), ctx.currency,
        ctx.number_format);
}

std::expected<tv_core::Decimal, tv_core::CoreError> decimal_from_text(std::string_view text) {
    return tv_core::money::parse_decimal(text);
}

}  // namespace tv_pdf::data
