#include "tv_db/documents.hpp"

#include <array>
#include <limits>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tv_core/json_text.hpp"
#include "tv_core/money.hpp"
#include "tv_core/numbering.hpp"
#include "tv_core/one_of.hpp"
#include "tv_core/try.hpp"
#include "tv_db/items.hpp"
#include "tv_db/references.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/settings.hpp"
#include "tv_db/text.hpp"

namespace tv_db::documents {

const char* const REFRESH_TOTALS_SQL =
    "UPDATE documents SET "
    "paid_total=(SELECT COALESCE(SUM(amount),0) FROM payments WHERE document_id=?1), "
    "credited_total=CASE kind WHEN 'credit_note' "
    "THEN (SELECT COALESCE(SUM(amount),0) FROM credit_applications WHERE credit_note_id=?1) "
    "ELSE (SELECT COALESCE(SUM(amount),0) FROM credit_applications WHERE invoice_id=?1) END "
    "WHERE id=?1";

namespace {

using tv_core::DocumentInput;
using tv_core::calc::TaxRate;

constexpr std::array<std::string_view, 3> KINDS = {"invoice", "quote", "credit_note"};

bool is_date(std::string_view text) {
    return tv_core::Date::parse(trim(text)).has_value();
}

// Present and not blank: it must be a date.
std::expected<void, DbError> check_optional_date(const std::optional<std::string>& text) {
    if (text && !trim(*text).empty() && !is_date(*text))
        return std::unexpected(DbError::message(fmt::format("Invalid date: {}", *text)));
    return {};
}

// A credit note corrects an invoice of the business. The link a document
// already holds stays: its invoice may since have been deleted as a draft.
std::expected<void, DbError> check_credited_invoice(Connection& conn, std::int64_t business_id,
                                                    std::optional<std::int64_t> document_id,
                                                    std::optional<std::int64_t> credit_for_id) {
    if (!credit_for_id)
        return {};
    if (document_id) {
        const auto stored = TV_TRY(query_optional_row(
            conn, "SELECT credit_for_id FROM documents WHERE id=?1 AND business_id=?2",
            {*document_id, business_id},
            [](const Statement& s) { return s.read_optional_int64(0); }));
        if (stored && *stored == credit_for_id)
            return {};
    }
    return references::require_invoice(conn, business_id, credit_for_id);
}

// A recurring link names one of the business's profiles: a link to an id no
// profile has would pass to the next profile given that id. The link a
// document already holds stays, as the credited invoice's does.
std::expected<void, DbError> check_profile(Connection& conn, std::int64_t business_id,
                                           std::optional<std::int64_t> document_id,
                                           std::optional<std::int64_t> profile_id) {
    if (!profile_id)
        return {};
    if (document_id) {
        const auto stored = TV_TRY(query_optional_row(
            conn, "SELECT recurring_profile_id FROM documents WHERE id=?1 AND business_id=?2",
            {*document_id, business_id},
            [](const Statement& s) { return s.read_optional_int64(0); }));
        if (stored && *stored == profile_id)
            return {};
    }
    return references::require_profile(conn, business_id, *profile_id);
}

// Every id the document names belongs to the business.
std::expected<void, DbError> check_references(Connection& conn, std::int64_t business_id,
                                              std::optional<std::int64_t> document_id,
                                              const DocumentInput& input) {
    TV_TRY(references::require_customer(conn, business_id, input.customer_id));
    for (const tv_core::LineDoc& line : input.lines) {
        TV_TRY(references::require_item(conn, business_id, line.item_id));
        TV_TRY(references::require_tax_rates(conn, business_id, line.tax_ids));
    }
    TV_TRY(check_credited_invoice(conn, business_id, document_id, input.credit_for_id));
    TV_TRY(check_profile(conn, business_id, document_id, input.recurring_profile_id));
    return {};
}

// The input with every line's tax ids in the decimal form the rates' ids
// take: "01" would pass the check, match no rate in the totals and be stored.
DocumentInput with_decimal_tax_ids(DocumentInput input) {
    for (tv_core::LineDoc& line : input.lines)
        line.tax_ids = references::decimal_tax_ids(line.tax_ids);
    return input;
}

std::string_view default_pattern(std::string_view kind) {
    if (kind == "credit_note")
        return "CN-{####}";
    if (kind == "quote")
        return "QUO-{####}";
    return "INV-{####}";
}

// NULL kind and value for no discount or a zero one.
std::pair<std::optional<std::string>, std::optional<std::string>> discount_columns(
    const std::optional<tv_core::Discount>& discount) {
    if (!discount || discount->value.is_zero())
        return {};
    return {std::string(tv_core::to_string(discount->kind)), discount->value.to_string()};
}

std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& text) {
    return clean_optional(text);
}

// The business's rates that any line names, in the order of the rates, each once.
std::vector<TaxRate> document_taxes(const tv_core::calc::CalcInput& calc) {
    std::unordered_set<std::string_view> named;
    for (const auto& line : calc.lines)
        named.insert(line.tax_ids.begin(), line.tax_ids.end());
    std::vector<TaxRate> taxes;
    std::unordered_set<std::string_view> added;
    for (const TaxRate& rate : calc.tax_rates) {
        if (named.contains(rate.id) && added.insert(rate.id).second)
            taxes.push_back(rate);
    }
    return taxes;
}

std::string resolve_language(Connection& conn, const DocumentInput& input) {
    if (auto language = trimmed_non_empty(input.language))
        return *language;
    // A missing customer or an unreadable language is no error here.
    auto stored = query_optional_row(conn, "SELECT language FROM customers WHERE id=?1",
                                     {input.customer_id}, first_text);
    if (stored && *stored)
        return **stored;
    return "en";
}

std::expected<void, DbError> refuse_status_actions(const std::string& status,
                                                   const std::string& stored_status) {
    // Voiding and converting have rules of their own (payments, credit
    // applications, the link to the invoice); a save may only keep them.
    if ((status == "void" || status == "converted") && status != stored_status) {
        return std::unexpected(
            DbError::message("Use the document's status actions to void or convert it"));
    }
    return {};
}

// Blanks around the code would make " JPY " a currency of its own, totalled with two decimals.
std::string document_currency(const DocumentInput& input) {
    return upper_case(trim(input.currency));
}

// The values shared by insert and update, bound as ?5 to ?28.
Params common_values(const DocumentInput& input, const std::string& issue_date,
                     const tv_core::calc::CalcInput& calc,
                     const tv_core::calc::DocumentTotals& totals, const std::string& language,
                     const std::string& taxes, const std::string& breakdown) {
    auto [discount_kind, discount_value] = discount_columns(input.discount);
    return {input.customer_id,
            issue_date,
            clean_optional(input.due_date),
            clean_optional(input.valid_until),
            clean_optional(input.reference),
            document_currency(input),
            std::string(tv_core::to_string(calc.price_mode)),
            std::string(tv_core::to_string(calc.tax_rounding)),
            input.tax_exempt,
            input.reverse_charge,
            discount_kind,
            discount_value,
            clean_optional(input.notes),
            clean_optional(input.terms),
            clean_optional(input.footer),
            clean_optional(input.theme),
            language,
            taxes,
            breakdown,
            totals.subtotal,
            totals.discount,
            totals.tax_total,
            totals.total,
            input.credit_for_id};
}

// An absent number (NULL ?3) keeps the stored one.
constexpr const char* UPDATE_SQL =
    "UPDATE documents SET number=IFNULL(?3, number), status=?4, customer_id=?5, issue_date=?6, "
    "due_date=?7, "
    "valid_until=?8, reference=?9, currency=?10, price_mode=?11, tax_rounding=?12, "
    "tax_exempt=?13, reverse_charge=?14, discount_kind=?15, discount_value=?16, notes=?17, "
    "terms=?18, footer=?19, theme=?20, language=?21, taxes_json=?22, breakdown_json=?23, "
    "subtotal=?24, discount_total=?25, tax_total=?26, total=?27, credit_for_id=?28, "
    "sent_at=CASE WHEN ?4='sent' AND sent_at IS NULL THEN datetime('now') ELSE sent_at END, "
    "updated_at=datetime('now') WHERE id=?1 AND business_id=?2";

constexpr const char* INSERT_SQL =
    "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
    "due_date, valid_until, reference, currency, price_mode, tax_rounding, tax_exempt, "
    "reverse_charge, discount_kind, discount_value, notes, terms, footer, theme, language, "
    "taxes_json, breakdown_json, subtotal, discount_total, tax_total, total, credit_for_id, "
    "recurring_profile_id, sent_at, id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
    "?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25,?26,?27,?28,?29,"
    "CASE WHEN ?4='sent' THEN datetime('now') END, "
    // A deleted document's id must never come back: its activity entries, e-mail log rows and
    // the links of other documents still name it. Every document logs "created", so the log
    // remembers every id ever used.
    "1 + MAX(COALESCE((SELECT MAX(id) FROM documents), 0), "
    "COALESCE((SELECT MAX(entity_id) FROM activity_log WHERE entity='invoice'), 0), "
    "COALESCE((SELECT MAX(entity_id) FROM activity_log WHERE entity='quote'), 0), "
    "COALESCE((SELECT MAX(entity_id) FROM activity_log WHERE entity='credit_note'), 0)))";

constexpr const char* INSERT_LINE_SQL =
    "INSERT INTO document_lines (document_id, position, item_id, name, description, quantity, "
    "unit, unit_price, discount_kind, discount_value, tax_ids, amount, tax_total, total) VALUES "
    "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)";

// The quantities and prices as the calculation read them, so a line stores what it totals.
std::expected<void, DbError> insert_lines(Connection& conn, std::int64_t document_id,
                                          const DocumentInput& input,
                                          const tv_core::calc::CalcInput& calc,
                                          const tv_core::calc::DocumentTotals& totals) {
    if (input.lines.empty())
        return {};
    // One statement for all the lines of this save.
    Statement stmt = TV_TRY(conn.prepare(INSERT_LINE_SQL));
    for (std::size_t i = 0; i < input.lines.size(); ++i) {
        const tv_core::LineDoc& line = input.lines[i];
        const tv_core::calc::LineTotals& figures = totals.lines[i];
        auto [discount_kind, discount_value] = discount_columns(line.discount);
        TV_TRY(stmt.bind({document_id, static_cast<std::int64_t>(i), line.item_id,
                          std::string(trim(line.name)), clean_optional(line.description),
                          calc.lines[i].quantity.to_string(), clean_optional(line.unit),
                          calc.lines[i].unit_price.to_string(), discount_kind, discount_value,
                          items::tax_ids_json(line.tax_ids), figures.amount, figures.tax_total,
                          figures.total}));
        if (TV_TRY(stmt.step())) {
            return std::unexpected(
                DbError::database("Execute returned results - did you mean to call query?"));
        }
        stmt.reset();
    }
    return {};
}

}  // namespace

std::expected<tv_core::Decimal, tv_core::CoreError> parse_decimal_field(std::string_view text) {
    // The page's reading, and no other: the strict reader would also take "1e2" as 100 and
    // "59_920_21" as 5992021, which the page refuses.
    return tv_core::money::parse_decimal_lenient(text);
}

namespace {

// A negative discount would be shown and stored but add to no total.
std::expected<void, DbError> refuse_negative(const std::optional<tv_core::Discount>& discount) {
    if (discount && discount->value.is_negative() && !discount->value.is_zero())
        return std::unexpected(DbError::message("Discount cannot be negative"));
    return {};
}

std::expected<tv_core::calc::CalcLine, DbError> calc_line(const tv_core::LineDoc& line) {
    const auto quantity = parse_decimal_field(line.quantity);
    if (!quantity)
        return std::unexpected(DbError::message("Quantity must be a number"));
    const auto price = parse_decimal_field(line.unit_price);
    if (!price)
        return std::unexpected(DbError::message("Price must be a number"));
    TV_TRY(refuse_negative(line.discount));
    return tv_core::calc::CalcLine{references::decimal_tax_ids(line.tax_ids), *quantity, *price,
                                   line.discount};
}

}  // namespace

std::expected<tv_core::calc::CalcInput, DbError> tax_context(Connection& conn,
                                                             std::int64_t business_id,
                                                             const DocumentInput& input) {
    const auto modes = TV_TRY(query_row(
        conn, "SELECT price_mode, tax_rounding FROM businesses WHERE id=?1", {business_id},
        [](const Statement& s) -> std::expected<std::pair<std::string, std::string>, DbError> {
            return std::pair{TV_TRY(s.read_text(0)), TV_TRY(s.read_text(1))};
        }));

    tv_core::calc::CalcInput calc;
    calc.currency = document_currency(input);
    calc.lines.reserve(input.lines.size());
    for (const tv_core::LineDoc& line : input.lines)
        calc.lines.push_back(TV_TRY(calc_line(line)));
    auto stmt =
        TV_TRY(conn.cached("SELECT id, name, rate, compound FROM tax_rates WHERE business_id=?1"));
    TV_TRY(stmt->bind({business_id}));
    while (TV_TRY(stmt->step())) {
        TaxRate rate;
        rate.id = std::to_string(TV_TRY(stmt->read_int64(0)));
        rate.name = TV_TRY(stmt->read_text(1));
        rate.rate =
            tv_core::money::parse_decimal(TV_TRY(stmt->read_text(2))).value_or(tv_core::Decimal());
        rate.compound = TV_TRY(stmt->read_int64(3)) != 0;
        calc.tax_rates.push_back(std::move(rate));
    }
    TV_TRY(refuse_negative(input.discount));
    calc.discount = input.discount;
    calc.price_mode = input.price_mode.value_or(
        modes.first == "inclusive" ? tv_core::PriceMode::inclusive : tv_core::PriceMode::exclusive);
    calc.tax_rounding = input.tax_rounding.value_or(modes.second == "per_document"
                                                        ? tv_core::TaxRounding::per_document
                                                        : tv_core::TaxRounding::per_line);
    calc.tax_exempt = input.tax_exempt || input.reverse_charge;
    return calc;
}

std::expected<bool, DbError> number_taken(Connection& conn, std::int64_t business_id,
                                          std::string_view kind, std::string_view number,
                                          std::optional<std::int64_t> except_id) {
    const std::int64_t count = TV_TRY(query_row(
        conn,
        "SELECT COUNT(*) FROM documents WHERE business_id=?1 AND kind=?2 AND number=?3 AND id != "
        "IFNULL(?4, -1)",
        {business_id, kind, number, except_id}, first_int64));
    return count > 0;
}

std::expected<NextNumber, DbError> next_number(Connection& conn, std::int64_t business_id,
                                               std::string_view kind,
                                               const tv_core::Date& issue_date) {
    const auto setting =
        TV_TRY(settings::get(conn, business_id, fmt::format("numbering.{}", kind)));
    std::string pattern(default_pattern(kind));
    if (setting && setting->is_string())
        pattern = setting->get<std::string>();
    std::int64_t counter =
        TV_TRY(query_optional_row(conn,
                                  "SELECT next_value FROM number_sequences WHERE business_id=?1 "
                                  "AND kind=?2",
                                  {business_id, kind}, first_int64))
            .value_or(1);
    for (int tries = 0; tries < MAX_NUMBER_TRIES; ++tries) {
        std::string number = tv_core::numbering::format_number(pattern, counter, issue_date);
        if (!TV_TRY(number_taken(conn, business_id, kind, number, std::nullopt))) {
            return NextNumber{std::move(number), counter};
        }
        if (counter == std::numeric_limits<std::int64_t>::max())
            break;
        ++counter;
    }
    return std::unexpected(
        DbError::message(fmt::format("No free number is left for the pattern {}", pattern)));
}

std::expected<void, DbError> bump_sequence(Connection& conn, std::int64_t business_id,
                                           std::string_view kind, std::int64_t counter) {
    // The last counter has no successor: the sequence stays there and the next automatic
    // number finds it taken, which ends in "No free number is left" instead of a wrapped counter.
    const std::int64_t next =
        counter == std::numeric_limits<std::int64_t>::max() ? counter : counter + 1;
    TV_TRY(execute(conn,
                   "INSERT INTO number_sequences (business_id, kind, next_value) VALUES "
                   "(?1,?2,?3) ON CONFLICT(business_id, kind) DO UPDATE SET "
                   "next_value=MAX(next_value, excluded.next_value)",
                   {business_id, kind, next}));
    return {};
}

std::expected<std::string, DbError> taxes_json(const std::vector<TaxRate>& taxes) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const TaxRate& tax : taxes) {
        nlohmann::ordered_json entry;
        entry["id"] = tax.id;
        entry["name"] = tax.name;
        entry["rate"] = tax.rate.to_string();
        entry["compound"] = tax.compound;
        out.push_back(std::move(entry));
    }
    return TV_TRY(tv_core::json::to_text(out));
}

std::expected<std::string, DbError> breakdown_json(
    const std::vector<tv_core::calc::TaxBreakdownEntry>& breakdown) {
    return TV_TRY(tv_core::json::to_text(tv_core::calc::to_json(breakdown)));
}

namespace {

// What a save works out before it writes: the calculation and its totals, the
// issue date, the rates the lines use, the language, and the number and status
// as typed (trimmed; none or empty when blank).
struct Prepared {
    tv_core::calc::CalcInput calc;
    tv_core::calc::DocumentTotals totals;
    std::string issue_date;
    tv_core::Date date;
    std::vector<TaxRate> taxes;
    std::string language;
    std::optional<std::string> typed_number;
    std::string typed_status;
};

// `date` is the issue date as check_input parsed it.
std::expected<Prepared, DbError> prepare(Connection& conn, std::int64_t business_id,
                                         std::optional<std::int64_t> document_id,
                                         const DocumentInput& input, const tv_core::Date& date) {
    tv_core::calc::CalcInput calc = TV_TRY(tax_context(conn, business_id, input));
    TV_TRY(check_references(conn, business_id, document_id, input));
    tv_core::calc::DocumentTotals totals = TV_TRY(tv_core::calc::compute_totals(calc));
    std::string issue_date(trim(input.issue_date));
    std::vector<TaxRate> taxes = document_taxes(calc);
    std::string language = resolve_language(conn, input);
    return Prepared{std::move(calc),
                    std::move(totals),
                    std::move(issue_date),
                    date,
                    std::move(taxes),
                    std::move(language),
                    trimmed_non_empty(input.number),
                    trimmed_non_empty(input.status).value_or("")};
}

// The values of ?5 to ?28, with the JSON texts of the tax list and breakdown.
std::expected<Params, DbError> stored_values(const DocumentInput& input, const Prepared& doc) {
    const std::string taxes_text = TV_TRY(taxes_json(doc.taxes));
    const std::string breakdown_text = TV_TRY(breakdown_json(doc.totals.tax_breakdown));
    return common_values(input, doc.issue_date, doc.calc, doc.totals, doc.language, taxes_text,
                         breakdown_text);
}

std::expected<void, DbError> refuse_number_taken(Connection& conn, std::int64_t business_id,
                                                 std::string_view kind, const std::string& number,
                                                 std::optional<std::int64_t> except_id) {
    if (TV_TRY(number_taken(conn, business_id, kind, number, except_id)))
        return std::unexpected(DbError::message(fmt::format("Number {} is already used", number)));
    return {};
}

// A typed number must be free; without one the kind's next free number is
// taken. The counter is the one to move the sequence past, when there is one.
struct ChosenNumber {
    std::string number;
    std::optional<std::int64_t> counter;
};

std::expected<ChosenNumber, DbError> choose_number(Connection& conn, std::int64_t business_id,
                                                   const DocumentInput& input,
                                                   const Prepared& doc) {
    if (!doc.typed_number) {
        NextNumber next = TV_TRY(next_number(conn, business_id, input.kind, doc.date));
        return ChosenNumber{std::move(next.number), next.counter};
    }
    TV_TRY(refuse_number_taken(conn, business_id, input.kind, *doc.typed_number, std::nullopt));
    ChosenNumber chosen{*doc.typed_number, std::nullopt};
    // A pattern with no free number left does not stop a typed, free one.
    auto next = next_number(conn, business_id, input.kind, doc.date);
    if (!next && next.error().kind() != DbError::Kind::Message)
        return std::unexpected(std::move(next).error());
    if (next && next->number == chosen.number)
        chosen.counter = next->counter;
    return chosen;
}

std::expected<std::int64_t, DbError> insert_new(Connection& conn, std::int64_t business_id,
                                                const DocumentInput& input, const Prepared& doc) {
    const ChosenNumber chosen = TV_TRY(choose_number(conn, business_id, input, doc));
    if (chosen.counter && *chosen.counter > 0)
        TV_TRY(bump_sequence(conn, business_id, input.kind, *chosen.counter));
    const std::string status = doc.typed_status.empty() ? std::string("draft") : doc.typed_status;
    TV_TRY(refuse_status_actions(status, ""));
    Params values =
        concat({business_id, input.kind, chosen.number, status}, TV_TRY(stored_values(input, doc)));
    values.emplace_back(input.recurring_profile_id);
    TV_TRY(execute(conn, INSERT_SQL, values));
    const std::int64_t id = conn.last_insert_rowid();
    TV_TRY(log_activity(conn, business_id, input.kind, id, "created", chosen.number));
    return id;
}

struct StoredHead {
    std::string kind;
    std::string status;
    std::int64_t paid_total = 0;
    std::int64_t credited_total = 0;
};

// A save may not take a total below what is already settled: an invoice's
// payments and the credit applied to it, or the credit applied from a credit
// note. A negative balance would lower the customer's balance and hide what
// other invoices still owe. A total equal to it is fine.
std::expected<void, DbError> refuse_total_below_settled(const StoredHead& stored,
                                                        std::int64_t new_total) {
    if (stored.kind == "credit_note") {
        if (new_total < stored.credited_total)
            return std::unexpected(DbError::message(
                "The new total is less than the credit already applied from this credit note"));
        return {};
    }
    const std::int64_t settled =
        TV_TRY(tv_core::money::add(stored.paid_total, stored.credited_total));
    if (new_total < settled)
        return std::unexpected(DbError::message(
            "The new total is less than what has been paid and credited on this invoice"));
    return {};
}

std::expected<void, DbError> update_existing(Connection& conn, std::int64_t business_id,
                                             std::int64_t document_id, const DocumentInput& input,
                                             const Prepared& doc) {
    const auto stored = TV_TRY(query_optional_row(
        conn,
        "SELECT kind, status, paid_total, credited_total FROM documents WHERE id=?1 AND "
        "business_id=?2",
        {document_id, business_id}, [](const Statement& s) -> std::expected<StoredHead, DbError> {
            std::string kind = TV_TRY(s.read_text(0));
            std::string status = TV_TRY(s.read_text(1));
            const std::int64_t paid = TV_TRY(s.read_int64(2));
            const std::int64_t credited = TV_TRY(s.read_int64(3));
            return StoredHead{std::move(kind), std::move(status), paid, credited};
        }));
    if (!stored)
        return std::unexpected(DbError::not_found());
    if (stored->status == "void")
        return std::unexpected(DbError::message("A void document cannot be edited"));
    TV_TRY(refuse_total_below_settled(*stored, doc.totals.total));
    // The kind stays what is stored; an absent number (NULL) keeps the stored one.
    if (doc.typed_number)
        TV_TRY(
            refuse_number_taken(conn, business_id, stored->kind, *doc.typed_number, document_id));
    const std::string status = doc.typed_status.empty() ? stored->status : doc.typed_status;
    TV_TRY(refuse_status_actions(status, stored->status));
    TV_TRY(execute(conn, UPDATE_SQL,
                   concat({document_id, business_id, doc.typed_number, status},
                          TV_TRY(stored_values(input, doc)))));
    TV_TRY(execute(conn, "DELETE FROM document_lines WHERE document_id=?1", {document_id}));
    TV_TRY(log_activity(conn, business_id, stored->kind, document_id, "updated", ""));
    return {};
}

}  // namespace

std::expected<void, DbError> refresh_totals(Transaction& tx, std::int64_t document_id) {
    Connection& conn = tx.connection();
    TV_TRY(execute(conn, REFRESH_TOTALS_SQL, {document_id}));
    return {};
}

namespace {

// The checks of `check`, each date parsed once; the issue date as parsed.
std::expected<tv_core::Date, DbError> check_input(const DocumentInput& input) {
    if (!tv_core::one_of(KINDS, input.kind))
        return std::unexpected(DbError::message("Unknown document type"));
    if (input.customer_id <= 0)
        return std::unexpected(DbError::message("Choose a customer"));
    if (trim(input.issue_date).empty())
        return std::unexpected(DbError::message("Enter the issue date"));
    const auto issued = tv_core::Date::parse(trim(input.issue_date));
    if (!issued)
        return std::unexpected(DbError::message(fmt::format("Invalid date: {}", input.issue_date)));
    TV_TRY(check_optional_date(input.due_date));
    TV_TRY(check_optional_date(input.valid_until));
    TV_TRY(check_currency(input.currency));
    TV_TRY(check_figures(input));
    return *issued;
}

}  // namespace

std::expected<void, DbError> check_figures(const DocumentInput& input) {
    for (const tv_core::LineDoc& line : input.lines)
        TV_TRY(calc_line(line));
    TV_TRY(refuse_negative(input.discount));
    return {};
}

std::expected<void, DbError> check(const DocumentInput& input) {
    TV_TRY(check_input(input));
    return {};
}

std::expected<std::int64_t, DbError> save(Transaction& tx, std::int64_t business_id,
                                          std::optional<std::int64_t> document_id,
                                          const DocumentInput& typed) {
    Connection& conn = tx.connection();
    const tv_core::Date issued = TV_TRY(check_input(typed));
    const DocumentInput input = with_decimal_tax_ids(typed);
    const Prepared doc = TV_TRY(prepare(conn, business_id, document_id, input, issued));
    std::int64_t id = 0;
    if (document_id) {
        TV_TRY(update_existing(conn, business_id, *document_id, input, doc));
        id = *document_id;
    } else {
        id = TV_TRY(insert_new(conn, business_id, input, doc));
    }
    TV_TRY(insert_lines(conn, id, input, doc.calc, doc.totals));
    TV_TRY(refresh_totals(tx, id));
    return id;
}

std::expected<void, DbError> mark_draft_sent(Connection& conn, std::int64_t document_id) {
    TV_TRY(execute(conn,
                   "UPDATE documents SET status='sent', sent_at=COALESCE(sent_at, datetime('now')) "
                   "WHERE id=?1 AND status='draft'",
                   {document_id}));
    return {};
}

}  // namespace tv_db::documents
