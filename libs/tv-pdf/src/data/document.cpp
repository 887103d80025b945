/*
 * Builds the complete data object of an invoice, quote or credit note from its stored row. The
 * facts that several sections need, such as kind, labels, formats and settled amounts, are read
 * first and then passed unchanged to each section's builder. The lines are walked once, giving
 * both their printed entries and the findings that decide which columns show. Stored totals are
 * formatted, not recalculated; only the balance is worked out here. A section with nothing to
 * print becomes null.
 */
#include "tv_pdf/data/document.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/members.hpp"
#include "tv_core/decimal.hpp"
#include "tv_core/locale.hpp"
#include "tv_pdf/data/blocks.hpp"
#include "tv_pdf/data/context.hpp"

namespace tv_pdf::data {

namespace m = members;
using nlohmann::json;

namespace {

// What the steps of one build share.
struct Facts {
    std::string kind;
    RenderContext ctx;
    std::optional<std::string> home_country;
    bool inclusive = false;
    // A void invoice owes nothing: it prints no amount due, as the reports and
    // the balances count it.
    bool is_void = false;
    // Missing figures are read through the same integer reader as the line amounts; `paid` and
    // `credited` both reduce the balance.
    std::int64_t total = 0, paid = 0, credited = 0;

    std::string label(std::string_view key) const { return label_or(ctx.labels, key); }
    // Whether an amount due is printed at all.
    bool owes() const { return kind == "invoice" && !is_void; }
    // What is still owed; saturated, since stored figures that far out are damaged anyway.
    std::int64_t balance() const {
        // Subtracted in 128 bits, where three 64-bit values cannot overflow, then clamped so that
        // the cast keeps the value. A total of 12000 with 5000 paid and 1000 credited leaves 6000;
        // an overpaid invoice gives a negative balance.
        const tv_core::Int128 owed = tv_core::Int128{total} - paid - credited;
        return static_cast<std::int64_t>(std::clamp<tv_core::Int128>(owed, INT64_MIN, INT64_MAX));
    }
};

std::string trimmed_or_empty(const json& object, std::string_view key) {
    return field_text(object, "", key).value_or("");
}

// In nlohmann's braces, a list made up only of pairs that start with a string becomes an object,
// not an array; the builders in these blocks rely on that.
json labelled(std::string label, std::string text) {
    return {{"label", std::move(label)}, {"text", std::move(text)}};
}

json row(std::string label, std::string value) {
    return {{"label", std::move(label)}, {"value", std::move(value)}};
}

json total_row(std::string label, std::string value, bool strong) {
    return {{"label", std::move(label)}, {"value", std::move(value)}, {"strong", strong}};
}

// Reads each shared fact once, so that the sections cannot disagree on it. A row without a kind is
// treated as an invoice, and one without a currency as USD.
Facts basic_facts(const json& doc, const json& business, const ThemeConfig& theme) {
    Facts f;
    f.kind = m::text_or(doc, "kind", "invoice");
    // A language without a locale of its own (it, say) falls back to English.
    const std::string language(
        tv_core::locale::find_locale(m::text_or(doc, "language", "en")).lang);
    f.ctx = render_context(business, language, m::text_or(doc, "currency", "USD"), theme);
    f.home_country = m::string(business, "country");
    f.inclusive = m::text_or(doc, "price_mode", "") == "inclusive";
    // Taken from the stored `status`, whereas the stamp is chosen from `display_status`.
    f.is_void = m::text_or(doc, "status", "") == "void";
    f.total = m::integer(doc, "total");
    f.paid = m::integer(doc, "paid_total");
    f.credited = m::integer(doc, "credited_total");
    return f;
}

// The label of each tax the document used, by id; a later entry wins.
std::map<std::string, std::string> tax_labels_by_id(const json& taxes) {
    std::map<std::string, std::string> out;
    if (!taxes.is_array())
        return out;
    for (const json& tax : taxes) {
        const auto id = m::string(tax, "id");
        const auto name = m::string(tax, "name");
        // A tax needs both an id and a name to be listed; without a rate it is labelled at 0, as
        // in "VAT (0%)".
        if (id && name)
            out[*id] = tax_label(*name, m::text_or(tax, "rate", "0"));
    }
    return out;
}

// The printed lines plus what was found across all of them. The flags cover the whole table, since
// a column shows for every line or for none.
struct Lines {
    json entries = json::array();
    bool any_discount = false;
    bool any_unit = false;
    bool any_tax = false;
    std::set<std::string> combinations;  // the lines' tax ids, joined
};

// An empty string means no discount: the kind or value is missing, or the kind is neither
// "percent" nor "amount". Any other result switches the discount column on, "0%" included.
std::string line_discount(const Facts& f, const json& line) {
    const auto kind = m::string(line, "discount_kind");
    const auto value = m::string(line, "discount_value");
    if (!kind || !value)
        return "";
    if (*kind == "percent")
        return plain_decimal(*value) + "%";
    if (*kind == "amount")
        return price_text(f.ctx, *value);
    return "";
}

Lines line_entries(const Facts& f, const json& doc) {
    // Built once before the loop, since each line refers to its taxes only by id.
    const auto labels = tax_labels_by_id(m::get(doc, "taxes_json"));
    Lines out;
    const json& lines = m::get(doc, "lines");
    if (!lines.is_array())
        return out;
    for (const json& line : lines) {
        std::vector<std::string> ids;
        for (const json& id : m::get(line, "tax_ids"))
            if (id.is_string())
                ids.push_back(id.get<std::string>());
        std::string combination, tax_text;
        for (const auto& id : ids) {
            // The ids are joined in stored order, so "a,b" and "b,a" count as different
            // combinations.
            combination += (combination.empty() ? "" : ",") + id;
            // An id without a label adds no text to the line but still counts towards the
            // combination and `any_tax`.
            if (auto it = labels.find(id); it != labels.end())
                tax_text += (tax_text.empty() ? "" : ", ") + it->second;
        }
        // Untaxed lines are recorded too, as the empty string; that is how a mix of taxed and
        // untaxed lines comes to count as two combinations.
        out.combinations.insert(combination);
        out.any_tax = out.any_tax || !ids.empty();

        std::string discount = line_discount(f, line);
        out.any_discount = out.any_discount || !discount.empty();
        const auto unit = field_text(line, "", "unit");
        out.any_unit = out.any_unit || unit.has_value();

        const auto description = field_text(line, "", "description");
        // A blank description is null, whereas a blank name or unit is an empty string. The amount
        // is the stored one, not quantity times price, so the line agrees with the saved document.
        // A missing quantity reads as 1 and a missing price as 0.
        out.entries.push_back(
            {{"name", trimmed_or_empty(line, "name")},
             {"description", description ? json(*description) : json(nullptr)},
             {"qty", tv_core::locale::format_decimal(m::text_or(line, "quantity", "1"),
                                                     f.ctx.number_format, 4)},
             {"unit", unit.value_or("")},
             {"price", price_text(f.ctx, m::text_or(line, "unit_price", "0"))},
             {"discount", std::move(discount)},
             {"tax", std::move(tax_text)},
             {"amount", money_text(f.ctx, m::integer(line, "amount"))}});
    }
    return out;
}

// Under "auto" the column shows only when the lines differ in their taxes.
bool tax_column(const ThemeConfig& theme, const Lines& lines) {
    if (theme.tax_column == "always")
        return true;
    if (theme.tax_column == "never")
        return false;
    // Two lines both taxed "a" make one combination and hide the column; "a" beside an untaxed
    // line makes two and shows it. Any setting other than "always" and "never" ends up here.
    return lines.any_tax && lines.combinations.size() >= 2;
}

json meta_rows(const Facts& f, const json& doc, const ThemeConfig& theme) {
    json meta = json::array();
    // Any kind other than a quote or credit note gets the invoice label, in keeping with the
    // default kind.
    const char* number_key = f.kind == "quote"         ? "quote_number"
                             : f.kind == "credit_note" ? "credit_note_number"
                                                       : "invoice_number";
    meta.push_back(row(f.label(number_key), trimmed_or_empty(doc, "number")));
    meta.push_back(
        row(f.label("issue_date"), display_date(f.ctx, m::text_or(doc, "issue_date", ""))));
    if (f.kind == "invoice") {
        if (auto due = field_text(doc, "", "due_date"))
            meta.push_back(row(f.label("due_date"), display_date(f.ctx, *due)));
    }
    if (f.kind == "quote") {
        if (auto until = field_text(doc, "", "valid_until"))
            meta.push_back(row(f.label("valid_until"), display_date(f.ctx, *until)));
    }
    // Declared outside the branch because the reference row below compares against it.
    std::optional<std::string> credited_number;
    if (f.kind == "credit_note") {
        credited_number = m::string(m::get(doc, "credit_for"), "number");
        if (credited_number)
            meta.push_back(row(f.label("for_invoice"), *credited_number));
    }
    // A credit note whose reference merely repeats the credited invoice's number prints it once:
    // for "INV-7" with the reference "INV-7", only the `for_invoice` row appears.
    if (auto reference = field_text(doc, "", "reference");
        reference && !(f.kind == "credit_note" && credited_number == reference))
        meta.push_back(row(f.label("reference"), *reference));
    // The theme can hide this row but cannot bring it back for a void invoice, a quote or a credit
    // note.
    if (f.owes() && theme.show_amount_due_meta)
        meta.push_back(row(f.label("amount_due"), money_text(f.ctx, f.balance())));
    return meta;
}

// The row order is the sum as a reader follows it: subtotal, discount, added taxes, total, then
// payments and credits down to the balance. With a subtotal of 100, tax of 20 and 50 paid, the
// rows end in 120, -50 and a strong 70.
json totals(const Facts& f, const json& doc) {
    json rows = json::array();
    rows.push_back(
        total_row(f.label("subtotal"), money_text(f.ctx, m::integer(doc, "subtotal")), false));
    if (const std::int64_t discount = m::integer(doc, "discount_total"); discount != 0) {
        std::string label = f.label("discount");
        const auto value = m::string(doc, "discount_value");
        // Only a percentage is added to the label, as in "Discount (10%)"; a fixed discount is
        // already plain from the row's value.
        if (m::text_or(doc, "discount_kind", "") == "percent" && value)
            label += " (" + plain_decimal(*value) + "%)";
        rows.push_back(total_row(std::move(label), deducted_text(f.ctx, discount), false));
    }
    // Taxes added on top go before the total because they help to make it up; included ones go
    // after it because the total already contains them.
    const json taxes = totals_rows(m::get(doc, "breakdown_json"), f.inclusive, f.ctx);
    if (!f.inclusive)
        rows.insert(rows.end(), taxes.begin(), taxes.end());
    const bool settled_some = f.kind == "invoice" && (f.paid > 0 || f.credited > 0);
    // The last row is the strong one: the balance due, or else the total.
    const bool balance_due = settled_some && f.owes();
    // Exactly one row is strong. A void invoice with payments still lists them below, but gets no
    // balance row, so its total stays the strong one.
    rows.push_back(total_row(f.label("total"), money_text(f.ctx, f.total), !balance_due));
    if (f.inclusive)
        rows.insert(rows.end(), taxes.begin(), taxes.end());
    if (f.kind == "invoice") {
        if (f.paid > 0)
            rows.push_back(total_row(f.label("amount_paid"), deducted_text(f.ctx, f.paid), false));
        if (f.credited > 0)
            rows.push_back(total_row(f.label("credited"), deducted_text(f.ctx, f.credited), false));
        if (balance_due)
            rows.push_back(total_row(f.label("balance_due"), money_text(f.ctx, f.balance()), true));
    }
    return rows;
}

// Invoices show any of the four stamps; quotes and credit notes only draft and void.
json stamp(const Facts& f, const json& doc) {
    // For a quote or credit note, "paid" and "overdue" are turned away here, before status_stamp
    // would accept them.
    const std::string status = m::text_or(doc, "display_status", "");
    if (f.kind != "invoice" && status != "void" && status != "draft")
        return nullptr;
    return status_stamp(status, f.ctx.labels);
}

// Null when no line is left, which includes an address that holds nothing but the home country,
// since address_lines omits that.
json shipping(const Facts& f, const json& customer) {
    auto lines = address_lines(customer, "shipping_", f.home_country);
    if (lines.empty())
        return nullptr;
    return {{"heading", f.label("ship_to")}, {"lines", std::move(lines)}};
}

// At most one note is printed; when both flags are set, reverse charge wins over exemption.
json tax_note(const Facts& f, const json& doc) {
    if (m::flag(doc, "reverse_charge"))
        return f.label("reverse_charge");
    if (m::flag(doc, "tax_exempt"))
        return f.label("tax_exempt");
    return nullptr;
}

// `row` may be the document or the business; the heading comes from the document's labels either
// way. Blank text gives null, so no heading is left standing over nothing.
json section(const Facts& f, std::string_view label_key, const json& row, std::string_view key) {
    auto text = field_text(row, "", key);
    return text ? labelled(f.label(label_key), std::move(*text)) : json(nullptr);
}

// A blank footer on the document counts as none and gives way to the business's default.
json footer(const json& doc, const json& business) {
    auto text = field_text(doc, "", "footer");
    if (!text)
        text = field_text(business, "", "default_footer");
    return text ? json(std::move(*text)) : json(nullptr);
}

}  // namespace

// Of the theme, only the labels, the amount-due row, the tax column and the unit column affect the
// result. Shipping and payment details are filled in whatever the theme's `show_shipping` and
// `show_payment_details` say.
json build_document_data(const json& doc, const json& business, const ThemeConfig& theme) {
    const Facts f = basic_facts(doc, business, theme);
    const Lines lines = line_entries(f, doc);
    const json& customer = m::get(doc, "customer");

    // nlohmann::json sorts its object keys, so the order of these assignments does not reach the
    // output.
    json d = json::object();
    d["kind"] = f.kind;
    d["lang"] = f.ctx.language;
    // The kind doubles as the label key of the title, so a new kind needs a label of the same
    // name.
    d["title"] = f.label(f.kind);
    d["number"] = trimmed_or_empty(doc, "number");
    d["stamp"] = stamp(f, doc);
    d["business"] = business_block(business);
    d["customer"] = bill_to_block(customer, f.ctx.labels, f.home_country);
    d["shipping"] = shipping(f, customer);
    d["meta"] = meta_rows(f, doc, theme);
    // All headings are always given, even for hidden columns; `show` alone tells which of the
    // optional ones to print.
    d["columns"] = {{"item", f.label("description")},  {"qty", f.label("quantity")},
                    {"unit", f.label("unit")},         {"unit_price", f.label("unit_price")},
                    {"discount", f.label("discount")}, {"tax", f.label("tax")},
                    {"amount", f.label("amount")}};
    // The unit column needs both the theme's consent and at least one line with a unit, so it
    // never prints empty throughout.
    d["show"] = {{"discount_col", lines.any_discount},
                 {"tax_col", tax_column(theme, lines)},
                 {"unit", theme.show_unit && lines.any_unit}};
    d["lines"] = lines.entries;
    d["totals"] = totals(f, doc);
    d["tax_note"] = tax_note(f, doc);
    d["notes"] = section(f, "notes", doc, "notes");
    d["terms"] = section(f, "terms", doc, "terms");
    // A credit note gets no payment section, even when the business has payment details stored.
    d["payment"] = f.kind == "credit_note"
                       ? json(nullptr)
                       : section(f, "payment_details", business, "payment_details");
    d["footer"] = footer(doc, business);
    d["labels"] = {{"page", f.label("page")}, {"of", f.label("of")}, {"from", f.label("from")}};
    return d;
}

}  // namespace tv_pdf::data
