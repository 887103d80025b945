#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_core/json_fields.hpp"
#include "tv_core/json_text.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"

// Reading documents: the list, the full document and the displayed status.
namespace tv_db::documents {

// The filter of the document list; every member may be absent.
struct ListFilter {
    std::optional<std::string> kind{};    // compared exactly, untrimmed
    std::optional<std::string> search{};  // a LIKE pattern between two %
    // A display status, or "unpaid": sent, partial and overdue, and the
    // issued invoices whose balance is below zero.
    std::optional<std::string> status{};
    std::optional<std::string> from{};  // issue dates, both ends included
    std::optional<std::string> to{};
    std::optional<std::int64_t> customer_id{};
    std::optional<std::int64_t> limit{};  // 5000 when absent; negative: no limit

    // An object of these members, all optional ("struct ListFilter").
    [[nodiscard]] static tv_core::json::Result<ListFilter> from_value(
        const tv_core::json::Json& value);
};

inline constexpr std::int64_t DEFAULT_LIST_LIMIT = 5000;

// The business's documents with their customer, newest issue date first, then
// highest id; the first `limit` of those that pass every filter, the status
// included.
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                                    const ListFilter& filter);
// The same list written as JSON text straight from the statement, byte for byte
// the text of list's rows, as the object {"rows": [...], "truncated": bool}:
// truncated when the limit left matching documents out. For the reply that
// only passes it on.
[[nodiscard]] std::expected<tv_core::json::Written, DbError> list_text(Connection& conn,
                                                                       std::int64_t business_id,
                                                                       const ListFilter& filter);

// The list's rows (list_overdue's too): the columns it selects, its customer's
// name, company and e-mail, and what display_status adds.
inline constexpr std::string_view LIST_COLUMNS[] = {
    "id",
    "kind",
    "number",
    "status",
    "customer_id",
    "issue_date",
    "due_date",
    "valid_until",
    "reference",
    "currency",
    "subtotal",
    "tax_total",
    "total",
    "paid_total",
    "credited_total",
    "converted_to_id",
    "converted_from_id",
    "recurring_profile_id",
    "sent_at",
    "created_at",
};
inline constexpr AddedMember LIST_ADDS[] = {
    {"customer_name", TEXT},
    {"customer_company", nullable(TEXT)},
    {"customer_email", nullable(TEXT)},
    {"display_status", TEXT},
    {"balance", NUMBER},
    {"overdue_days", NUMBER},
};
inline constexpr ReadRow LIST_ROW{"DocumentListRow", "DocumentRow", LIST_COLUMNS, LIST_ADDS};
inline constexpr AddedMember LIST_REPLY_ADDS[] = {
    {"rows", row_list("DocumentListRow")},
    {"truncated", FLAG},
};
inline constexpr ReadRow LIST_REPLY{"DocumentList", "", {}, LIST_REPLY_ADDS};

// One customer's documents as its detail shows them, in the list's order and
// at most the list's 5000, as one JSON array text appended to `out`: each row
// the list's row with only CUSTOMER_COLUMNS. The rest, the customer's own name
// repeated on every row among it, made most of a long detail's reply and of
// its writing.
[[nodiscard]] std::expected<void, DbError> append_customer_rows(Connection& conn,
                                                                std::int64_t business_id,
                                                                std::int64_t customer_id,
                                                                std::string& out);
// What the detail reads, and the stored members its displayed status and
// balance are worked out from.
inline constexpr std::string_view CUSTOMER_COLUMNS[] = {
    "id",          "kind",     "number", "status",     "issue_date",     "due_date",
    "valid_until", "currency", "total",  "paid_total", "credited_total", "display_status",
    "balance",
};
inline constexpr ReadRow CUSTOMER_ROW{"CustomerDocumentRow", "DocumentListRow", CUSTOMER_COLUMNS};

// The first `count` rows of the invoice list filtered to "overdue", at most the
// list's 5000.
[[nodiscard]] std::expected<JsonRows, DbError> list_overdue(Connection& conn,
                                                            std::int64_t business_id,
                                                            std::int64_t count);

// The displayed status of an invoice row `d` as SQL, the list's own rule,
// with `today` (a parameter such as "?3") holding today's "YYYY-MM-DD": for
// the figures that must count the invoices the list shows.
[[nodiscard]] std::string invoice_status_sql(std::string_view today);

// The row with `display_status`, `balance` and `overdue_days` worked out for
// today. Reads no storage and never fails: odd members take defaults.
[[nodiscard]] nlohmann::json display_status(nlohmann::json row);

// The whole document with its lines, payments, credits, customer, links and
// activity; "not found" when the business has no such document. A caller
// without the lock reads it through state.db.run(load, ...).
[[nodiscard]] std::expected<nlohmann::json, DbError> load(Connection& conn,
                                                          std::int64_t business_id,
                                                          std::int64_t document_id);

// The document as load gives it: a link is there only when its id is set.
inline constexpr AddedMember VIEW_ADDS[] = {
    {"lines", row_list("DocumentLineRow")},
    {"payments", row_list("PaymentRow")},
    {"credits", row_list("CreditRow")},
    {"customer", nullable(one_row("CustomerTotals"))},
    {"converted_from", nullable(one_row("LinkedDocument")), true},
    {"converted_to", nullable(one_row("LinkedDocument")), true},
    {"credit_for", nullable(one_row("LinkedDocument")), true},
    {"activity", row_list("ActivityEntry")},
    {"display_status", TEXT},
    {"balance", NUMBER},
    {"overdue_days", NUMBER},
};
inline constexpr ReadRow VIEW{"DocumentView", "DocumentRow", {}, VIEW_ADDS};
// A credit applied to or from the document, with both numbers.
inline constexpr AddedMember CREDIT_ADDS[] = {
    {"credit_note_number", TEXT},
    {"invoice_number", TEXT},
};
inline constexpr ReadRow CREDIT_ROW{"CreditRow", "CreditApplicationRow", {}, CREDIT_ADDS};
inline constexpr std::string_view LINK_COLUMNS[] = {"id", "kind", "number"};
inline constexpr ReadRow LINKED_DOCUMENT{"LinkedDocument", "DocumentRow", LINK_COLUMNS};
inline constexpr std::string_view ACTIVITY_COLUMNS[] = {"action", "detail", "at"};
inline constexpr ReadRow ACTIVITY_ENTRY{"ActivityEntry", "ActivityLogRow", ACTIVITY_COLUMNS};

// What a document's PDF, page images and e-mail read of it: as load gives it,
// but without payments, credits, activity and the links other than
// `credit_for`, and with the customer's row alone, without the figures summed
// over the customer's documents, which nothing printed shows.
[[nodiscard]] std::expected<nlohmann::json, DbError> load_for_print(Connection& conn,
                                                                    std::int64_t business_id,
                                                                    std::int64_t document_id);

}  // namespace tv_db::documents

template <>
struct tv_core::json::RecordFields<tv_db::documents::ListFilter> {
    using F = tv_db::documents::ListFilter;
    static constexpr std::string_view name = "ListFilter";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"kind", &F::kind},     Member{"search", &F::search},
        Member{"status", &F::status}, Member{"from", &F::from},
        Member{"to", &F::to},         Member{"customer_id", &F::customer_id},
        Member{"limit", &F::limit},
    };
};
