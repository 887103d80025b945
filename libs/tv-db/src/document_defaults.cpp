/*
 * Builds the starting values for a new document, and makes new drafts out of stored ones by
 * duplicating, converting a quote or crediting an invoice. The defaults are gathered from the
 * business, an optional customer, the default tax rate and a notes setting, then written as one
 * JSON object. The three copying operations share a path: load the document as JSON, turn it into
 * an input, save that as a new draft, then add any links between the two. Loading, saving and
 * linking happen in one transaction, which the outer operation commits.
 */
#include "tv_db/document_defaults.hpp"

#include <fmt/format.h>

#include "tv_core/date.hpp"
#include "tv_core/document_input.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/references.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/settings.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::documents {

using tv_core::json::integer_member;
using tv_core::json::member_or_null;
using tv_core::json::text_member;

namespace {

// Today plus n days; today itself when that leaves the calendar's range.
std::string days_from_today(const tv_core::Date& today, std::int64_t days) {
    auto date = today.add_days(days);
    return (date ? *date : today).to_string();
}

// Needs both members as text, otherwise there is no discount. A kind other than percent counts as
// an amount, and a value that does not parse becomes a default Decimal instead of failing the
// copy.
std::optional<tv_core::Discount> stored_discount(const nlohmann::json& row) {
    const auto kind = text_member(row, "discount_kind");
    const auto value = text_member(row, "discount_value");
    if (!kind || !value)
        return std::nullopt;
    return tv_core::Discount{
        *kind == "percent" ? tv_core::DiscountKind::percent : tv_core::DiscountKind::amount,
        parse_decimal_field(*value).value_or(tv_core::Decimal{})};
}

// Copies the line as it was stored, so a later change to the item's name or price does not reach
// the copy. A missing quantity becomes 1 and a missing price 0.
tv_core::LineDoc stored_line(const nlohmann::json& row) {
    tv_core::LineDoc line;
    line.item_id = integer_member(row, "item_id");
    line.name = text_member(row, "name").value_or("");
    line.description = text_member(row, "description");
    line.quantity = text_member(row, "quantity").value_or("1");
    line.unit = text_member(row, "unit");
    line.unit_price = text_member(row, "unit_price").value_or("0");
    line.discount = stored_discount(row);
    // A member that is absent or not an array leaves the line without taxes, and ids that are not
    // strings are skipped.
    if (const auto ids = row.find("tax_ids"); ids != row.end() && ids->is_array()) {
        for (const auto& id : *ids) {
            if (id.is_string())
                line.tax_ids.push_back(id.get<std::string>());
        }
    }
    return line;
}

// Carries over the customer, texts, modes and lines, but starts again as a draft issued today.
// Number, due date and validity are not taken from the source; to_input works out the dates for
// the new kind.
tv_core::DocumentInput derived_input(const nlohmann::json& doc, std::string_view kind,
                                     const tv_core::Date& today) {
    tv_core::DocumentInput in;
    in.kind = std::string(kind);
    // A missing customer becomes 0, which to_input then passes to require_customer before anything
    // is saved.
    in.customer_id = integer_member(doc, "customer_id").value_or(0);
    in.status = "draft";
    in.issue_date = today.to_string();
    in.reference = text_member(doc, "reference");
    in.currency = text_member(doc, "currency").value_or("USD");
    // A missing or unknown mode compares unequal and falls to exclusive; the rounding below falls
    // to per_line in the same way.
    in.price_mode = text_member(doc, "price_mode") == "inclusive" ? tv_core::PriceMode::inclusive
                                                                  : tv_core::PriceMode::exclusive;
    in.tax_rounding = text_member(doc, "tax_rounding") == "per_document"
                          ? tv_core::TaxRounding::per_document
                          : tv_core::TaxRounding::per_line;
    // The flags are stored as integers, and only 1 counts as set; a missing member or another
    // number reads as false.
    in.tax_exempt = integer_member(doc, "tax_exempt") == 1;
    in.reverse_charge = integer_member(doc, "reverse_charge") == 1;
    in.discount = stored_discount(doc);
    in.notes = text_member(doc, "notes");
    in.terms = text_member(doc, "terms");
    in.footer = text_member(doc, "footer");
    in.theme = text_member(doc, "theme");
    in.language = text_member(doc, "language");
    if (const auto lines = doc.find("lines"); lines != doc.end() && lines->is_array()) {
        for (const auto& line : *lines)
            in.lines.push_back(stored_line(line));
    }
    return in;
}

}  // namespace

namespace {

// What a new document's defaults are taken from.
struct Sources {
    nlohmann::json business;
    nlohmann::json customer = nlohmann::json::object();  // empty without a customer
    bool has_customer = false;
    // Unset when the business has no default rate that is still unarchived; default_tax_ids is
    // then an empty array.
    std::optional<std::int64_t> default_tax;
    // Holds the setting for the requested kind only, for example defaults.invoice.notes for an
    // invoice.
    std::optional<std::string> notes_setting;
};

std::expected<Sources, DbError> read_sources(Connection& conn, std::int64_t business_id,
                                             std::string_view kind,
                                             std::optional<std::int64_t> customer_id) {
    Sources sources;
    sources.business = TV_TRY(businesses::get(conn, business_id));
    if (customer_id) {
        // Another business's customer would lend this one its terms and currency.
        TV_TRY(references::require_customer(conn, business_id, *customer_id));
        // An unreadable customer is no customer.
        if (auto row =
                query_one_json_by_id(conn, "SELECT * FROM customers WHERE id=?1", *customer_id)) {
            sources.customer = std::move(*row);
            sources.has_customer = true;
        }
    }
    sources.default_tax = TV_TRY(query_optional_row(
        conn,
        "SELECT id FROM tax_rates WHERE business_id=?1 AND is_default=1 AND archived_at IS NULL",
        {business_id}, first_int64));
    // An unreadable notes setting is no setting.
    const auto setting = settings::get(conn, business_id, fmt::format("defaults.{}.notes", kind));
    // Three layers are checked in turn: the read succeeded, the setting exists, and its value is a
    // string.
    if (setting && *setting && (*setting)->is_string())
        sources.notes_setting = (*setting)->get<std::string>();
    return sources;
}

// The issue date is today; an invoice is due after the customer's terms (else
// the business's), a quote is valid for the business's validity days.
void add_dates(nlohmann::json& out, const Sources& sources, std::string_view kind,
               const tv_core::Date& today) {
    // Only an absent value falls through: a customer with 14 days beats a business with 30, and a
    // customer with 0 days makes the invoice due today. With neither set it is 30 days.
    const std::int64_t terms =
        integer_member(sources.customer, "payment_terms_days")
            .value_or(integer_member(sources.business, "payment_terms_days").value_or(30));
    const std::int64_t validity =
        integer_member(sources.business, "quote_validity_days").value_or(30);
    out["issue_date"] = today.to_string();
    // Both keys are written for each kind, with null where the date does not apply, so a credit
    // note gets null for both.
    out["due_date"] = kind == "invoice" ? nlohmann::json(days_from_today(today, terms)) : nullptr;
    out["valid_until"] =
        kind == "quote" ? nlohmann::json(days_from_today(today, validity)) : nullptr;
}

// Currency, language and exemption come from the customer where it has them.
void add_customer_terms(nlohmann::json& out, const Sources& sources) {
    // Without a customer the object is empty, so this lookup falls through to the business's
    // currency, and the language below to en.
    if (const auto currency = text_member(sources.customer, "currency")) {
        out["currency"] = *currency;
    } else if (const auto own = text_member(sources.business, "currency")) {
        out["currency"] = *own;
    } else {
        out["currency"] = nullptr;
    }
    out["language"] = text_member(sources.customer, "language").value_or("en");
    out["tax_exempt"] = sources.has_customer && integer_member(sources.customer, "tax_exempt") == 1;
}

// The business's modes and texts; the kind's notes setting wins over the
// business's default notes.
void add_business_texts(nlohmann::json& out, const Sources& sources) {
    const nlohmann::json& business = sources.business;
    out["price_mode"] = member_or_null(business, "price_mode");
    out["tax_rounding"] = member_or_null(business, "tax_rounding");
    // A setting holding an empty string still wins, which lets one kind start without the
    // business's default notes.
    if (sources.notes_setting) {
        out["notes"] = *sources.notes_setting;
    } else if (const auto notes = text_member(business, "default_notes")) {
        out["notes"] = *notes;
    } else {
        out["notes"] = nullptr;
    }
    out["terms"] = member_or_null(business, "default_terms");
    out["footer"] = member_or_null(business, "default_footer");
    // Ids are written as strings, the form stored_line reads from a line's tax_ids, so rate 3
    // becomes "3".
    out["default_tax_ids"] = nlohmann::json::array();
    if (sources.default_tax)
        out["default_tax_ids"].push_back(std::to_string(*sources.default_tax));
}

}  // namespace

std::expected<nlohmann::json, DbError> defaults(Connection& conn, std::int64_t business_id,
                                                std::string_view kind,
                                                std::optional<std::int64_t> customer_id) {
    // Read once and passed on, so that the dates and the number agree even when midnight passes
    // during the call.
    const tv_core::Date today = tv_core::today();
    const Sources sources = TV_TRY(read_sources(conn, business_id, kind, customer_id));
    nlohmann::json out = nlohmann::json::object();
    add_dates(out, sources, kind, today);
    add_customer_terms(out, sources);
    add_business_texts(out, sources);
    out["number"] = TV_TRY(next_number(conn, business_id, kind, today)).number;
    return out;
}

// Saves a copy of the loaded document as a new draft of the given kind and returns its id. It
// takes the caller's transaction and does not commit, so the links a caller adds afterwards stand
// or fall with the new document.
std::expected<std::int64_t, DbError> to_input(Transaction& tx, std::int64_t business_id,
                                              const nlohmann::json& document,
                                              std::string_view kind) {
    Connection& conn = tx.connection();
    const tv_core::Date today = tv_core::today();
    tv_core::DocumentInput input = derived_input(document, kind, today);
    // Before the terms are read: a customer of another business has none here.
    TV_TRY(references::require_customer(conn, business_id, input.customer_id));
    if (kind == "invoice") {
        // The customer's own terms win over the business's.
        const std::int64_t days = TV_TRY(query_row(
            conn,
            "SELECT COALESCE(c.payment_terms_days, b.payment_terms_days) FROM customers c JOIN "
            "businesses b ON b.id=c.business_id WHERE c.id=?1 AND b.id=?2",
            {input.customer_id, business_id}, first_int64));
        input.due_date = days_from_today(today, days);
    } else if (kind == "quote") {
        // Validity is a setting of the business alone; unlike payment terms, no customer value is
        // consulted. A credit note takes neither branch and keeps both dates unset.
        const std::int64_t days =
            TV_TRY(query_row(conn, "SELECT quote_validity_days FROM businesses WHERE id=?1",
                             {business_id}, first_int64));
        input.valid_until = days_from_today(today, days);
    }
    // No existing id is passed, so the input is saved as a new document and the source row is not
    // overwritten.
    return save(tx, business_id, std::nullopt, input);
}

// Payments, credits and links loaded with the document are not copied, and no link back to the
// source is written here. The source's reference is kept.
std::expected<std::int64_t, DbError> duplicate(Connection& conn, std::int64_t business_id,
                                               std::int64_t document_id) {
    auto tx = TV_TRY(Transaction::begin(conn));
    const nlohmann::json document = TV_TRY(load(conn, business_id, document_id));
    const std::string kind = text_member(document, "kind").value_or("invoice");
    const std::int64_t id = TV_TRY(to_input(tx, business_id, document, kind));
    TV_TRY(tx.commit());
    return id;
}

// Converting twice gives the same invoice: a quote already linked to invoice 12 returns 12 and
// writes nothing. Deleting that invoice through remove clears the link, after which a new
// conversion creates a fresh one.
std::expected<std::int64_t, DbError> convert_quote(Connection& conn, std::int64_t business_id,
                                                   std::int64_t quote_id) {
    auto tx = TV_TRY(Transaction::begin(conn));
    // Loaded inside the transaction, so the link checked below cannot change between the check and
    // the update that sets it.
    const nlohmann::json quote = TV_TRY(load(conn, business_id, quote_id));
    if (text_member(quote, "kind") != "quote")
        return std::unexpected(DbError::message("Only quotes can be converted"));
    if (auto invoice = integer_member(quote, "converted_to_id")) {
        TV_TRY(tx.commit());
        return *invoice;
    }
    const std::int64_t invoice = TV_TRY(to_input(tx, business_id, quote, "invoice"));
    // The quote's own reference was already copied and is kept; the quote's number only fills a
    // NULL one.
    TV_TRY(execute(conn,
                   "UPDATE documents SET converted_from_id=?2, reference=IFNULL(reference, "
                   "?3) WHERE id=?1",
                   {invoice, quote_id, text_member(quote, "number").value_or("")}));
    // The link is stored on both documents. This side is the one a repeated conversion checks and
    // remove resets, so it must be written in the same transaction as the invoice.
    TV_TRY(execute(conn,
                   "UPDATE documents SET status='converted', converted_to_id=?2, "
                   "updated_at=datetime('now') WHERE id=?1",
                   {quote_id, invoice}));
    TV_TRY(
        log_activity(conn, business_id, "quote", quote_id, "converted", std::to_string(invoice)));
    TV_TRY(tx.commit());
    return invoice;
}

// Copies the invoice's lines with their quantities and prices unchanged, not negated. Each call
// creates another credit note, since no earlier one is looked for.
std::expected<std::int64_t, DbError> create_credit_note(Connection& conn, std::int64_t business_id,
                                                        std::int64_t invoice_id) {
    auto tx = TV_TRY(Transaction::begin(conn));
    const nlohmann::json invoice = TV_TRY(load(conn, business_id, invoice_id));
    if (text_member(invoice, "kind") != "invoice")
        return std::unexpected(DbError::message("Credit notes are created from invoices"));
    const std::int64_t credit_note = TV_TRY(to_input(tx, business_id, invoice, "credit_note"));
    // Here the reference is replaced outright, unlike in a conversion: the credit note shows the
    // number of the invoice it credits, even when that invoice had a reference of its own.
    TV_TRY(execute(conn, "UPDATE documents SET credit_for_id=?2, reference=?3 WHERE id=?1",
                   {credit_note, invoice_id, text_member(invoice, "number").value_or("")}));
    TV_TRY(tx.commit());
    return credit_note;
}

}  // namespace tv_db::documents
