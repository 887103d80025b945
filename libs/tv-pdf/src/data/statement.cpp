/*
 * Turns a customer's statement into JSON that is ready to show: dates, amounts and labels are
 * already text in the statement's language. The language is settled first, because the render
 * context made from it supplies the labels and formats that the helpers below use. The rows and
 * the summary go under "statement", while the keys for line items and totals are present but
 * empty. No balance is computed here; the figures come from the statement as they are.
 */
#include "tv_pdf/data/statement.hpp"

#include "data/members.hpp"
#include "tv_core/date.hpp"
#include "tv_core/locale.hpp"
#include "tv_pdf/data/blocks.hpp"
#include "tv_pdf/data/context.hpp"

namespace tv_pdf::data {

namespace m = members;
using nlohmann::json;

namespace {

std::string statement_language(const CustomerStatement& s) {
    // The language asked for wins, then the customer's own, then "en". The result is the language
    // of the locale found for it, which need not be the text that was asked for.
    const std::string asked = s.language ? *s.language : m::text_or(s.customer, "language", "en");
    return std::string(tv_core::locale::find_locale(asked).lang);
}

std::string day_text(const RenderContext& ctx, const tv_core::Date& date) {
    return tv_core::locale::format_date(date, ctx.date_format, ctx.language);
}

// A row usually has just one of debit and credit, so the zero side is left blank instead of
// printing 0.00. Balances go through money_text directly and do show a zero.
std::string amount_or_empty(const RenderContext& ctx, std::int64_t amount) {
    return amount == 0 ? std::string() : money_text(ctx, amount);
}

// The second line of a row, chosen by kind. An invoice's description is its due date, so
// "2026-02-04" becomes the due date label and that date as displayed; without one there is no
// text.
std::string detail(const RenderContext& ctx, const tv_core::StatementRow& row) {
    if (row.kind == "invoice") {
        if (row.description.empty())
            return "";
        return label_or(ctx.labels, "due_date") + " " + display_date(ctx, row.description);
    }
    if (row.kind == "credit_note")
        return "";
    // A payment's description is the paid document's number, a bar and the method. A number
    // may hold a bar of its own; the method is what follows the last one.
    return label_or(ctx.labels, "for_invoice") + " " +
           row.description.substr(0, row.description.rfind('|'));
}

// Any kind other than the two named is labelled as a payment, in step with `detail`, which reads
// such a row's description as a payment's.
std::string type_label(const RenderContext& ctx, const std::string& kind) {
    return label_or(ctx.labels, kind == "invoice" || kind == "credit_note" ? kind : "payment");
}

json summary_row(std::string label, std::string value, bool strong) {
    return {{"label", std::move(label)}, {"value", std::move(value)}, {"strong", strong}};
}

json statement_section(const RenderContext& ctx, const tv_core::Statement& st) {
    auto label = [&](std::string_view key) { return label_or(ctx.labels, key); };
    json columns = json::object();
    for (const char* key : {"date", "type", "reference", "debit", "credit", "balance"})
        columns[key] = label(key);

    json rows = json::array();
    for (const auto& r : st.rows) {
        // The row's date is turned to text first because display_date takes a date in text form,
        // as it does for the due date in `detail`.
        rows.push_back({{"date", display_date(ctx, r.date.to_string())},
                        {"type", type_label(ctx, r.kind)},
                        {"reference", r.reference},
                        {"detail", detail(ctx, r)},
                        {"debit", amount_or_empty(ctx, r.debit)},
                        {"credit", amount_or_empty(ctx, r.credit)},
                        {"balance", money_text(ctx, r.balance)}});
    }
    // Only the closing balance is marked strong. Received money is shown as a deduction, so that
    // the column reads as a sum: opening plus invoiced less received gives closing.
    json summary = json::array(
        {summary_row(label("opening_balance"), money_text(ctx, st.opening_balance), false),
         summary_row(label("total_invoiced"), money_text(ctx, st.total_debits), false),
         // Nothing received takes no sign: "−0.00" reads as money owed back.
         summary_row(
             label("total_received"),
             st.total_credits == 0 ? money_text(ctx, 0) : deducted_text(ctx, st.total_credits),
             false),
         summary_row(label("closing_balance"), money_text(ctx, st.closing_balance), true)});
    return {{"columns", std::move(columns)},
            {"from_label", day_text(ctx, st.from)},
            {"opening_label", label("opening_balance")},
            {"opening", money_text(ctx, st.opening_balance)},
            {"rows", std::move(rows)},
            {"summary", std::move(summary)}};
}

}  // namespace

json build_statement_data(const CustomerStatement& s, const json& business,
                          const ThemeConfig& theme) {
    const RenderContext ctx = render_context(business, statement_language(s), s.currency, theme);
    auto label = [&](std::string_view key) { return label_or(ctx.labels, key); };
    const tv_core::Statement& st = s.statement;
    // The period stands in for a document number and appears again under "meta", so it is
    // formatted once.
    const std::string period = day_text(ctx, st.from) + " \u2013 " + day_text(ctx, st.to);

    json d = json::object();
    d["kind"] = "statement";
    d["lang"] = ctx.language;
    d["title"] = label("statement");
    d["number"] = period;
    d["stamp"] = nullptr;
    d["business"] = business_block(business);
    d["customer"] = bill_to_block(s.customer, ctx.labels, m::string(business, "country"));
    d["shipping"] = nullptr;
    // The date shown is the day of the build, not the end of the period, so the same statement
    // built on another day gives different data. The amount due is the closing balance as it is,
    // even at zero or below.
    d["meta"] = json::array(
        {{{"label", label("statement_period")}, {"value", period}},
         {{"label", label("date")}, {"value", day_text(ctx, tv_core::today())}},
         {{"label", label("amount_due")}, {"value", money_text(ctx, st.closing_balance)}}});
    // A statement has no line items, so these are set empty rather than left out, and a reader
    // finds the keys either way.
    d["columns"] = json::object();
    d["show"] = {{"discount_col", false}, {"tax_col", false}, {"unit", false}};
    d["lines"] = json::array();
    d["totals"] = json::array();
    d["statement"] = statement_section(ctx, st);
    d["tax_note"] = nullptr;
    d["notes"] = nullptr;
    d["terms"] = nullptr;
    // Payment details are shown only when the business has them and money is owed: a closing
    // balance of 140000 shows them, 0 or a credit gives null.
    const auto details = field_text(business, "", "payment_details");
    d["payment"] = details && st.closing_balance > 0
                       ? json{{"label", label("payment_details")}, {"text", *details}}
                       : json(nullptr);
    const auto footer = field_text(business, "", "default_footer");
    d["footer"] = footer ? json(*footer) : json(nullptr);
    d["labels"] = {{"page", label("page")}, {"of", label("of")}, {"from", label("from")}};
    return d;
}

}  // namespace tv_pdf::data
