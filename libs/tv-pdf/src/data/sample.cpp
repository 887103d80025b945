/*
 * Makes fixed sample input for previews and runs it through the same builders that take a caller's
 * own data, so that a preview needs no stored rows. The kind picks the path: a statement is built
 * from a short list of dated entries, anything else from one document whose lines, taxes and
 * totals are written out by hand. Nothing recomputes those totals here, so a change to a line has
 * to be carried through to the subtotal, tax, breakdown and total as well.
 */
#include "tv_pdf/data/sample.hpp"

#include <string>
#include <vector>

#include "tv_core/date.hpp"
#include "tv_core/statement.hpp"
#include "tv_pdf/data/document.hpp"
#include "tv_pdf/data/statement.hpp"

namespace tv_pdf::data {

using nlohmann::json;

namespace {

// One customer serves both the document and the statement path. The shipping address differs from
// the billing one, so the two can be told apart wherever both are shown.
json sample_customer(std::string_view language) {
    return {{"name", "Ada Lovelace"},
            {"company", "Analytical Engines Co."},
            {"email", "ada@analytical-engines.example"},
            {"billing_line1", "221B Baker Street"},
            {"billing_city", "London"},
            {"billing_postal_code", "NW1 6XE"},
            {"billing_country", "GB"},
            {"tax_id", "GB 987 6543 21"},
            {"language", language},
            {"shipping_line1", "Unit 4, Docklands Park"},
            {"shipping_city", "Manchester"},
            {"shipping_postal_code", "M1 1AA"},
            {"shipping_country", "GB"}};
}

// Amounts are in hundredths of the currency while unit prices are decimal text. The four amounts,
// 180000 + 210000 + 21600 + 30000, make the document's subtotal of 441600.
json sample_lines() {
    // The amount is net of the line's own discount: 1 × 240 is 240.00, less 10 % is 216.00, hence
    // 21600. That is also why the document's discount_total can stay 0.
    json hosting = sample_line("Hosting (annual)", "", "1", "240", 21600, '1');
    hosting["discount_kind"] = "percent";
    hosting["discount_value"] = "10";
    // Two lines with a unit, so that the unit column switch shows in the preview.
    json website = sample_line("Website design", "Responsive design for 6 page templates", "6",
                               "350", 210000, '1');
    website["unit"] = "pages";
    json brochures = sample_line("Printed brochures", "A5, 250 copies", "250", "1.2", 30000, '2');
    brochures["unit"] = "copies";
    return json::array({sample_line("Brand identity design",
                                    "Logo suite, colour palette and typography guidelines", "1",
                                    "1800", 180000, '1'),
                        std::move(website), std::move(hosting), std::move(brochures)});
}

// Fixed figures, written out rather than computed, that agree with the lines:
// VAT 20 % of 4,116.00 is 823.20 and VAT 5 % of 300.00 is 15.00.
json sample_document(std::string_view language, std::string_view kind) {
    // Only an invoice is shown as partly paid: 2,000.00 of 5,254.20 is in, which leaves 3,254.20
    // open. Other kinds have nothing paid and the status "sent".
    const bool invoice = kind == "invoice";
    const char* number = kind == "quote"         ? "QUO-0012"
                         : kind == "credit_note" ? "CN-0004"
                                                 : "INV-0048";
    return {
        {"kind", kind},
        {"number", number},
        {"language", language},
        {"currency", "GBP"},
        {"issue_date", "2026-03-04"},
        {"due_date", "2026-04-03"},
        {"valid_until", "2026-04-03"},
        {"reference", "PO-7781"},
        {"price_mode", "exclusive"},
        {"customer", sample_customer(language)},
        {"taxes_json", json::array({{{"id", "1"}, {"name", "VAT 20%"}, {"rate", "20"}},
                                    {{"id", "2"}, {"name", "VAT 5%"}, {"rate", "5"}}})},
        {"lines", sample_lines()},
        {"subtotal", 441600},
        {"discount_total", 0},
        {"tax_total", 83820},
        {"total", 525420},
        {"breakdown_json",
         json::array({{{"name", "VAT 20%"}, {"rate", "20"}, {"base", 411600}, {"amount", 82320}},
                      {{"name", "VAT 5%"}, {"rate", "5"}, {"base", 30000}, {"amount", 1500}}})},
        {"paid_total", invoice ? 200000 : 0},
        {"credited_total", 0},
        {"notes",
         "Thank you for choosing Zeruzivar Avidiz. Please include the invoice number with your "
         "payment."},
        {"terms",
         "Payment due within 30 days. Late payments may incur interest under the Late Payment "
         "of Commercial Debts Act."},
        {"display_status", invoice ? "partial" : "sent"},
        {"credit_for", kind == "credit_note" ? json{{"number", "INV-0040"}} : json(nullptr)}};
}

// The date must exist in the calendar, because the result is taken without a check; the callers
// here pass constants.
tv_core::Date day(int year, unsigned month, unsigned d) {
    return *tv_core::Date::from_ymd(year, month, d);
}

tv_core::Statement sample_statement() {
    // Debits come to 432000 and credits to 292000, which leaves 140000 owed. A closing balance
    // above zero matters, since build_statement_data shows the payment details only then. An
    // invoice's fourth field is its due date, a payment's is the paid number, a bar and the
    // method.
    std::vector<tv_core::StatementEntry> entries{
        {day(2026, 1, 5), "invoice", "INV-0041", "2026-02-04", 180000, 0},
        {day(2026, 2, 2), "payment", "BACS 8812", "INV-0041|bank_transfer", 0, 180000},
        {day(2026, 2, 10), "invoice", "INV-0047", "2026-03-12", 252000, 0},
        {day(2026, 2, 20), "credit_note", "CN-0003", "", 0, 12000},
        {day(2026, 3, 1), "payment", "BACS 9120", "INV-0047|bank_transfer", 0, 100000},
    };
    // Small fixed figures: the statement always fits.
    return *tv_core::build_statement(std::move(entries), day(2026, 1, 1), day(2026, 3, 31));
}

}  // namespace

// `tax_id` has to match the "id" of an entry in the document's taxes_json, here '1' or '2'.
// `amount` is taken as given and not checked against quantity times price.
json sample_line(std::string_view name, std::string_view description, std::string_view quantity,
                 std::string_view unit_price, std::int64_t amount, char tax_id) {
    // The character is made into a string first, since a bare char would be stored in JSON as a
    // number.
    return {{"name", name},         {"description", description},
            {"quantity", quantity}, {"unit_price", unit_price},
            {"amount", amount},     {"tax_ids", json::array({std::string(1, tax_id)})}};
}

json sample_preview_data(const json& business, std::string_view language, std::string_view kind,
                         const ThemeConfig& theme) {
    if (kind == "statement") {
        const CustomerStatement statement{"GBP", sample_statement(), std::string(language),
                                          sample_customer(language), business};
        return build_statement_data(statement, business, theme);
    }
    return build_document_data(sample_document(language, kind), business, theme);
}

}  // namespace tv_pdf::data
