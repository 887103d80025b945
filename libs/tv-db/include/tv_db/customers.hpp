#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/json_fields.hpp"
#include "tv_core/json_text.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"

namespace tv_db::customers {

// A customer as entered in the form or as one record of an import. The
// storage trims, checks and stores it; the record itself is taken as read.
struct CustomerInput {
    std::string name;
    std::optional<std::string> company;
    std::optional<std::string> email;
    std::optional<std::string> cc_emails;
    std::optional<std::string> phone;
    std::optional<std::string> website;
    std::optional<std::string> tax_id;
    std::optional<std::string> billing_line1;
    std::optional<std::string> billing_line2;
    std::optional<std::string> billing_city;
    std::optional<std::string> billing_region;
    std::optional<std::string> billing_postal_code;
    std::optional<std::string> billing_country;
    std::optional<std::string> shipping_line1;
    std::optional<std::string> shipping_line2;
    std::optional<std::string> shipping_city;
    std::optional<std::string> shipping_region;
    std::optional<std::string> shipping_postal_code;
    std::optional<std::string> shipping_country;
    std::optional<std::string> currency;
    std::optional<std::string> language;
    std::optional<std::string> notes;
    std::optional<std::int64_t> payment_terms_days;
    bool tax_exempt = false;

    // An object, or an array of the members in this order ("struct CustomerInput").
    [[nodiscard]] static tv_core::json::Result<CustomerInput> from_value(
        const tv_core::json::Json& value);
};

struct ImportPreviewRow {
    std::int64_t row = 0;
    std::string status;  // "new", "duplicate", "duplicate_in_file" or "invalid"
    std::optional<std::string> message;
    std::optional<std::int64_t> existing_id;
};
// Members in the order row, status, message, existing_id.
[[nodiscard]] nlohmann::ordered_json to_json(const ImportPreviewRow& row);

struct ImportResult {
    std::int64_t imported = 0;
    std::int64_t skipped = 0;
};

// The customer row with `figures`: one entry per currency, never adding two
// currencies: the open balance and the total of its issued invoices, and the
// payments on its documents, in that currency. The customer's own currency
// comes first, always there, then every other currency that has an issued
// invoice or a payment, by code. "not found" when the business has no such
// customer (archived ones count); "Amount is too large" for a figure past
// what an amount holds.
[[nodiscard]] std::expected<nlohmann::json, DbError> get(Connection& conn, std::int64_t business_id,
                                                         std::int64_t customer_id);
inline constexpr AddedMember FIGURES_ADDS[] = {
    {"balance", NUMBER},
    {"currency", TEXT},
    {"total_invoiced", NUMBER},
    {"total_paid", NUMBER},
};
inline constexpr ReadRow FIGURES_ROW{"CustomerFigures", "", {}, FIGURES_ADDS};
inline constexpr AddedMember TOTALS_ADDS[] = {
    {"figures", row_list("CustomerFigures")},
};
inline constexpr ReadRow TOTALS_ROW{"CustomerTotals", "CustomerRow", {}, TOTALS_ADDS};

// The customer row alone, as a document prints it; "not found" as above.
[[nodiscard]] std::expected<nlohmann::json, DbError> row(Connection& conn, std::int64_t business_id,
                                                         std::int64_t customer_id);

// Validates, inserts and logs the customer in one transaction of its own.
[[nodiscard]] std::expected<std::int64_t, DbError> create(Connection& conn,
                                                          std::int64_t business_id,
                                                          const CustomerInput& input);
// An id that is not the business's changes nothing and is no error.
[[nodiscard]] std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                                  std::int64_t customer_id,
                                                  const CustomerInput& input);

// Classifies each record against the stored customers and the records before
// it; writes nothing.
[[nodiscard]] std::expected<std::vector<ImportPreviewRow>, DbError> preview_import(
    Connection& conn, std::int64_t business_id, const std::vector<CustomerInput>& records);
// Inserts the records the preview finds new, all in one transaction.
[[nodiscard]] std::expected<ImportResult, DbError> import(
    Connection& conn, std::int64_t business_id, const std::vector<CustomerInput>& records);

// The checks shared by create, update and import.
[[nodiscard]] std::expected<void, DbError> validate(const CustomerInput& input);
// The business's currency; "not found" when there is no business.
[[nodiscard]] std::expected<std::string, DbError> business_currency(Connection& conn,
                                                                    std::int64_t business_id);
// Inserts one row in its stored form and returns its id.
[[nodiscard]] std::expected<std::int64_t, DbError> insert(Connection& conn,
                                                          std::int64_t business_id,
                                                          const CustomerInput& input,
                                                          const std::string& default_currency);

// The business's archived or active customers whose name, company, e-mail or
// phone holds the search text (like_pattern), with `balances` and
// `invoice_count`, by name (case folded) then id, written as one JSON text.
// `balances` holds the open balance of each currency that has one (not 0),
// the customer's own currency first, then by code; only the own currency's 0
// when nothing is open.
// Each row holds only LIST_COLUMNS: ten thousand whole rows made a reply of
// megabytes that the list waited for before it could paint.
[[nodiscard]] std::expected<tv_core::json::Written, DbError> list(
    Connection& conn, std::int64_t business_id, const std::optional<std::string>& search,
    bool archived);
// What the list shows and searches, and what a picker hands on to a new document.
inline constexpr std::string_view LIST_COLUMNS[] = {
    "id",         "name",        "company",  "email",
    "phone",      "currency",    "language", "payment_terms_days",
    "tax_exempt", "archived_at",
};
// A balance is null where the figures pass the range of amounts.
inline constexpr AddedMember BALANCE_ADDS[] = {
    {"balance", nullable(NUMBER)},
    {"currency", TEXT},
};
inline constexpr ReadRow BALANCE_ROW{"CustomerBalance", "", {}, BALANCE_ADDS};
inline constexpr AddedMember LIST_ADDS[] = {
    {"balances", row_list("CustomerBalance")},
    {"invoice_count", NUMBER},
};
inline constexpr ReadRow LIST_ROW{"CustomerListRow", "CustomerRow", LIST_COLUMNS, LIST_ADDS};

// Every column of the business's active customers, by name (case folded) then
// id, written as one JSON text: the rows a file of all customers is made from.
[[nodiscard]] std::expected<tv_core::json::Written, DbError> list_whole(Connection& conn,
                                                                        std::int64_t business_id);

// Archives the customer of the business, or restores it.
[[nodiscard]] std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id,
                                                        std::int64_t customer_id, bool archived);

// Deletes the customer unless any document names it.
[[nodiscard]] std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                                  std::int64_t customer_id);

}  // namespace tv_db::customers

template <>
struct tv_core::json::RecordFields<tv_db::customers::CustomerInput> {
    using C = tv_db::customers::CustomerInput;
    static constexpr std::string_view name = "CustomerInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"name", &C::name},
        Member{"company", &C::company},
        Member{"email", &C::email},
        Member{"cc_emails", &C::cc_emails},
        Member{"phone", &C::phone},
        Member{"website", &C::website},
        Member{"tax_id", &C::tax_id},
        Member{"billing_line1", &C::billing_line1},
        Member{"billing_line2", &C::billing_line2},
        Member{"billing_city", &C::billing_city},
        Member{"billing_region", &C::billing_region},
        Member{"billing_postal_code", &C::billing_postal_code},
        Member{"billing_country", &C::billing_country},
        Member{"shipping_line1", &C::shipping_line1},
        Member{"shipping_line2", &C::shipping_line2},
        Member{"shipping_city", &C::shipping_city},
        Member{"shipping_region", &C::shipping_region},
        Member{"shipping_postal_code", &C::shipping_postal_code},
        Member{"shipping_country", &C::shipping_country},
        Member{"currency", &C::currency},
        Member{"language", &C::language},
        Member{"notes", &C::notes},
        Member{"payment_terms_days", &C::payment_terms_days},
        Member{"tax_exempt", &C::tax_exempt},
    };
};
