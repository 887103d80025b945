#include "tv_db/document_defaults.hpp"

#include "tv_core/date.hpp"
#include "tv_core/document_input.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/try.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/rows.hpp"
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

std::optional<tv_core::Discount> stored_discount(const nlohmann::json& row) {
    const auto kind = text_member(row, "discount_kind");
    const auto value = text_member(row, "discount_value");
    if (!kind || !value)
        return std::nullopt;
    return tv_core::Discount{
        *kind == "percent" ? tv_core::DiscountKind::percent : tv_core::DiscountKind::amount,
        parse_decimal_field(*value)};
}

tv_core::LineDoc stored_line(const nlohmann::json& row) {
    tv_core::LineDoc line;
    line.item_id = integer_member(row, "item_id");
    line.name = text_member(row, "name").value_or("");
    line.description = text_member(row, "description");
    line.quantity = text_member(row, "quantity").value_or("1");
    line.unit = text_member(row, "unit");
    line.unit_price = text_member(row, "unit_price").value_or("0");
    line.discount = stored_discount(row);
    if (const auto ids = row.find("tax_ids"); ids != row.end() && ids->is_array()) {
        for (const auto& id : *ids) {
            if (id.is_string())
                line.tax_ids.push_back(id.get<std::string>());
        }
    }
    return line;
}

tv_core::DocumentInput derived_input(const nlohmann::json& doc, std::string_view kind,
                                     const tv_core::Date& today) {
    tv_core::DocumentInput in;
    in.kind = std::string(kind);
    in.customer_id = integer_member(doc, "customer_id").value_or(0);
    in.status = "draft";
    in.issue_date = today.to_string();
    in.reference = text_member(doc, "reference");
    in.currency = text_member(doc, "currency").value_or("USD");
    in.price_mode = text_member(doc, "price_mode") == "inclusive" ? tv_core::PriceMode::inclusive
                                                                  : tv_core::PriceMode::exclusive;
    in.tax_rounding = text_member(doc, "tax_rounding") == "per_document"
                          ? tv_core::TaxRounding::per_document
                          : tv_core::TaxRounding::per_line;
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

std::expected<nlohmann::json, DbError> defaults(const SharedConnection& db,
                                                std::int64_t business_id, std::string_view kind,
                                                std::optional<std::int64_t> customer_id) {
    nlohmann::json business;
    std::optional<nlohmann::json> customer;
    std::optional<std::int64_t> default_tax;
    std::optional<std::string> notes_setting;
    const tv_core::Date today = tv_core::today();
    {
        auto conn = db.lock();
        business = TV_TRY(
            query_one_json_by_id(*conn, "SELECT * FROM businesses WHERE id=?1", business_id));
        if (customer_id) {
            // Looked up by id alone; a missing or unreadable customer is no customer.
            if (auto row = query_one_json_by_id(*conn, "SELECT * FROM customers WHERE id=?1",
                                                *customer_id)) {
                customer = std::move(*row);
            }
        }
        default_tax = TV_TRY(query_optional_row(
            *conn,
            "SELECT id FROM tax_rates WHERE business_id=?1 AND is_default=1 AND archived_at IS "
            "NULL",
            {business_id}, first_int64));
        auto setting = query_optional_row(
            *conn, "SELECT value FROM settings WHERE business_id=?1 AND key=?2",
            {business_id, "defaults." + std::string(kind) + ".notes"}, first_text);
        if (setting && *setting) {
            auto value = nlohmann::json::parse(**setting, nullptr, false);
            if (value.is_string())
                notes_setting = value.get<std::string>();
        }
    }

    const nlohmann::json no_customer = nlohmann::json::object();
    const nlohmann::json& c = customer ? *customer : no_customer;
    const std::int64_t terms =
        integer_member(c, "payment_terms_days")
            .value_or(integer_member(business, "payment_terms_days").value_or(30));
    const std::int64_t validity = integer_member(business, "quote_validity_days").value_or(30);

    nlohmann::json out = nlohmann::json::object();
    out["issue_date"] = today.to_string();
    out["due_date"] = kind == "invoice" ? nlohmann::json(days_from_today(today, terms)) : nullptr;
    out["valid_until"] =
        kind == "quote" ? nlohmann::json(days_from_today(today, validity)) : nullptr;
    if (const auto currency = text_member(c, "currency")) {
        out["currency"] = *currency;
    } else if (const auto own = text_member(business, "currency")) {
        out["currency"] = *own;
    } else {
        out["currency"] = nullptr;
    }
    out["language"] = text_member(c, "language").value_or("en");
    out["tax_exempt"] = customer.has_value() && integer_member(c, "tax_exempt") == 1;
    out["price_mode"] = member_or_null(business, "price_mode");
    out["tax_rounding"] = member_or_null(business, "tax_rounding");
    if (notes_setting) {
        out["notes"] = *notes_setting;
    } else if (const auto notes = text_member(business, "default_notes")) {
        out["notes"] = *notes;
    } else {
        out["notes"] = nullptr;
    }
    out["terms"] = member_or_null(business, "default_terms");
    out["footer"] = member_or_null(business, "default_footer");
    out["default_tax_ids"] = nlohmann::json::array();
    if (default_tax)
        out["default_tax_ids"].push_back(std::to_string(*default_tax));

    auto conn = db.lock();
    out["number"] = TV_TRY(next_number(*conn, business_id, kind, today)).number;
    return out;
}

std::expected<std::int64_t, DbError> to_input(Connection& conn, std::int64_t business_id,
                                              const nlohmann::json& document,
                                              std::string_view kind) {
    const tv_core::Date today = tv_core::today();
    tv_core::DocumentInput input = derived_input(document, kind, today);
    if (kind == "invoice") {
        // The customer's own terms win over the business's.
        const std::int64_t days = TV_TRY(query_row(
            conn,
            "SELECT COALESCE(c.payment_terms_days, b.payment_terms_days) FROM customers c JOIN "
            "businesses b ON b.id=c.business_id WHERE c.id=?1 AND b.id=?2",
            {input.customer_id, business_id}, first_int64));
        input.due_date = days_from_today(today, days);
    } else if (kind == "quote") {
        const std::int64_t days =
            TV_TRY(query_row(conn, "SELECT quote_validity_days FROM businesses WHERE id=?1",
                             {business_id}, first_int64));
        input.valid_until = days_from_today(today, days);
    }
    return save(conn, business_id, std::nullopt, input);
}

std::expected<std::int64_t, DbError> duplicate(const SharedConnection& db, std::int64_t business_id,
                                               std::int64_t document_id) {
    auto conn = db.lock();
    auto tx = TV_TRY(Transaction::begin(*conn));
    const nlohmann::json document = TV_TRY(load(*conn, business_id, document_id));
    const std::string kind = text_member(document, "kind").value_or("invoice");
    const std::int64_t id = TV_TRY(to_input(*conn, business_id, document, kind));
    TV_TRY(tx.commit());
    return id;
}

}  // namespace tv_db::documents
