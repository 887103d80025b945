#include "tv_db/document_reads.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <sqlite3.h>

#include "tv_core/date.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/try.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/text.hpp"

namespace tv_db::documents {

namespace json = tv_core::json;

using tv_core::json::integer_member;
using tv_core::json::text_member;

namespace {

std::int64_t amount_member(const nlohmann::json& row, const char* key) {
    return integer_member(row, key).value_or(0);
}

std::optional<tv_core::Date> parsed_date(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto date = tv_core::Date::parse(*text);
    if (!date)
        return std::nullopt;
    return *date;
}

std::optional<tv_core::Date> date_member(const nlohmann::json& row, const char* key) {
    return parsed_date(text_member(row, key));
}

// Saturating, so that absurd stored figures cannot overflow.
std::int64_t sub_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return r;
}

std::int64_t add_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
    }
    return r;
}

std::string amount_sql(std::string_view column) {
    return fmt::format("(CASE WHEN typeof(d.{0}) = 'integer' THEN d.{0} ELSE 0 END)", column);
}

// Before today (?7 unless given), and a date tv_core::Date::parse reads:
// SQLite's date() keeps a day such as 02-30 as it is, but moves it when given
// a modifier.
std::string before_today_sql(std::string_view column, std::string_view today = "?7") {
    return fmt::format(
        "(typeof(d.{0}) = 'text' AND d.{0} < {1} AND date(d.{0}, '+0 days') IS d.{0})", column,
        today);
}

constexpr std::string_view STATUS_SQL =
    "(CASE WHEN typeof(d.status) = 'text' THEN d.status ELSE 'draft' END)";

// The displayed status of each kind as SQL over the stored columns, so that
// the list filters by it before its limit: shown_status's rules, each column
// read as StatusColumns reads it (a value not of its type takes the same
// default). A test holds the two to the same answers.
struct KindStatus {
    std::string_view kind;
    std::string sql;
    std::vector<std::string_view> shown;  // every status it can give
};

std::string invoice_status(std::string_view today) {
    return fmt::format(
        "CASE WHEN {0} IN ('void','draft') THEN {0} WHEN {1} <= 0 OR {2} + {3} >= {1} "
        "THEN 'paid' WHEN {4} THEN 'overdue' WHEN {2} + {3} > 0 THEN 'partial' "
        "ELSE 'sent' END",
        STATUS_SQL, amount_sql("total"), amount_sql("paid_total"), amount_sql("credited_total"),
        before_today_sql("due_date", today));
}

const KindStatus KIND_STATUSES[] = {
    {"invoice", invoice_status("?7"), {"void", "draft", "paid", "overdue", "partial", "sent"}},
    {"quote",
     fmt::format("CASE WHEN {0} IN ('void','draft','accepted','declined','converted') THEN {0} "
                 "WHEN {1} THEN 'expired' ELSE 'sent' END",
                 STATUS_SQL, before_today_sql("valid_until")),
     {"void", "draft", "accepted", "declined", "converted", "expired", "sent"}},
    // shown_status takes any other kind for a credit note.
    {"credit_note",
     fmt::format("CASE WHEN {0} IN ('void','draft') THEN {0} WHEN {1} > 0 AND {2} >= {1} "
                 "THEN 'applied' WHEN {2} > 0 THEN 'partial' ELSE 'open' END",
                 STATUS_SQL, amount_sql("total"), amount_sql("credited_total")),
     {"void", "draft", "applied", "partial", "open"}},
};

constexpr std::string_view UNPAID[] = {"sent", "partial", "overdue"};

// Besides those, "unpaid" keeps an issued invoice whose balance is below zero
// (a negative invoice, or one paid past its total), which shows as paid: what
// the business owes the customer lowers the list's sum of balances, as it
// lowers the customer's balance and the dashboard's outstanding figure.
const std::string OWED_TO_CUSTOMER = fmt::format(
    "(d.kind = 'invoice' AND {0} NOT IN ('void','draft') AND {1} < {2} + {3})", STATUS_SQL,
    amount_sql("total"), amount_sql("paid_total"), amount_sql("credited_total"));

const KindStatus* kind_status(std::string_view kind) {
    for (const KindStatus& k : KIND_STATUSES)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// Whether a document of the kind can show the wanted status at all.
bool can_show(const KindStatus& k, std::string_view wanted) {
    const auto shows = [&](std::string_view status) {
        return std::ranges::find(k.shown, status) != k.shown.end();
    };
    if (wanted == "unpaid")
        return std::ranges::any_of(UNPAID, shows);
    return shows(wanted);
}

// The condition that keeps the wanted status (?8), for rows of one kind, or of
// any kind when `kind` is none of the three.
std::string status_condition(std::string_view kind, std::string_view wanted) {
    std::string shown;
    if (const KindStatus* k = kind_status(kind)) {
        // A constant false condition ends the branch before it reads a row.
        if (!can_show(*k, wanted))
            return " AND 0";
        shown = k->sql;
    } else {
        shown =
            fmt::format("CASE d.kind WHEN 'invoice' THEN ({}) WHEN 'quote' THEN ({}) ELSE ({}) END",
                        KIND_STATUSES[0].sql, KIND_STATUSES[1].sql, KIND_STATUSES[2].sql);
    }
    if (wanted == "unpaid")
        return " AND ((" + shown + ") IN ('sent','partial','overdue') OR " + OWED_TO_CUSTOMER + ")";
    return " AND (" + shown + ") = ?8";
}

// The list's SQL for the filters that are present, for documents of `kind`
// when it is one of the three (written into the SQL), else of the kind ?2 when
// the filter gives one. Only fixed fragments are joined, never input. Leaving
// out an absent filter (instead of "?2 IS NULL OR ...") lets SQLite walk
// idx_documents_business_kind backwards for a kind, so a first page reads only
// its own rows.
std::string list_branch(const ListFilter& f, bool searching, std::string_view kind) {
    std::string sql =
        "SELECT d.id, d.kind, d.number, d.status, d.customer_id, d.issue_date, d.due_date, "
        "d.valid_until, d.reference, d.currency, d.subtotal, d.tax_total, d.total, d.paid_total, "
        "d.credited_total, d.converted_to_id, d.converted_from_id, d.recurring_profile_id, "
        "d.sent_at, d.created_at, c.name AS customer_name, c.company AS customer_company, "
        "c.email AS customer_email "
        "FROM documents d JOIN customers c ON c.id = d.customer_id WHERE ";
    // One customer's documents are found through its own index and then
    // sorted: SQLite would otherwise walk every document of the business.
    sql += f.customer_id ? "+d.business_id = ?1" : "d.business_id = ?1";
    if (kind_status(kind))
        sql += fmt::format(" AND d.kind = '{}'", kind);
    else if (f.kind)
        sql += " AND d.kind = ?2";
    if (f.customer_id)
        sql += " AND d.customer_id = ?3";
    // An empty search matches every document (the number is never NULL). The
    // customers that match are found once, not per document.
    if (searching) {
        sql +=
            " AND (d.number LIKE ?4 OR IFNULL(d.reference, '') LIKE ?4 OR d.customer_id IN "
            "(SELECT id FROM customers WHERE name LIKE ?4 OR IFNULL(company, '') LIKE ?4))";
    }
    if (f.from)
        sql += " AND d.issue_date >= ?5";
    if (f.to)
        sql += " AND d.issue_date <= ?6";
    if (f.status)
        sql += status_condition(kind_status(kind) ? kind : f.kind.value_or(""), *f.status);
    return sql;
}

constexpr const char* ORDER = " ORDER BY d.issue_date DESC, d.id DESC LIMIT ?9";

std::string list_sql(const ListFilter& f, bool searching) {
    if (f.kind || f.customer_id)
        return list_branch(f, searching, "") + ORDER;
    // Without a kind there is no index in date order; the schema allows only
    // three kinds, so merging each kind's newest rows gives the same list
    // without sorting every document of the business.
    std::string sql = "SELECT * FROM (";
    for (const KindStatus& k : KIND_STATUSES) {
        if (&k != &KIND_STATUSES[0])
            sql += " UNION ALL ";
        sql += "SELECT * FROM (" + list_branch(f, searching, k.kind) + ORDER + ")";
    }
    return sql + ") ORDER BY issue_date DESC, id DESC LIMIT ?9";
}

// What the displayed status is worked out from: the stored members, with the
// defaults display_status gives odd ones.
struct StatusFacts {
    std::string kind;
    std::string status;
    std::int64_t total = 0;
    std::int64_t paid_total = 0;
    std::int64_t credited_total = 0;
    std::optional<tv_core::Date> due_date;
    std::optional<tv_core::Date> valid_until;
};

struct Shown {
    std::string status;
    std::int64_t balance = 0;
    std::int64_t overdue_days = 0;
};

Shown shown_status(const StatusFacts& f, tv_core::Date today) {
    const std::string& status = f.status;
    Shown shown;
    if (f.kind == "invoice") {
        const std::int64_t paid = add_sat(f.paid_total, f.credited_total);
        // A void invoice owes nothing, as the reports and the customer's balance count it.
        shown.balance = status == "void" ? 0 : sub_sat(f.total, paid);
        if (status == "void" || status == "draft") {
            shown.status = status;
        } else if (f.total <= 0 || paid >= f.total) {
            shown.status = "paid";
        } else if (f.due_date && *f.due_date < today) {
            shown.status = "overdue";
            shown.overdue_days = today.days_since_epoch() - f.due_date->days_since_epoch();
        } else if (paid > 0) {
            shown.status = "partial";
        } else {
            shown.status = "sent";
        }
    } else if (f.kind == "quote") {
        if (status == "void" || status == "draft" || status == "accepted" || status == "declined" ||
            status == "converted") {
            shown.status = status;
        } else if (f.valid_until && *f.valid_until < today) {
            shown.status = "expired";
        } else {
            shown.status = "sent";
        }
    } else {
        shown.balance = sub_sat(f.total, f.credited_total);
        if (status == "void" || status == "draft") {
            shown.status = status;
        } else if (f.total > 0 && f.credited_total >= f.total) {
            shown.status = "applied";
        } else if (f.credited_total > 0) {
            shown.status = "partial";
        } else {
            shown.status = "open";
        }
    }
    return shown;
}

// The list's columns that the displayed status reads, found by name, each read
// as its row object's member would be.
class StatusColumns {
  public:
    explicit StatusColumns(const Statement& stmt) {
        for (int col = 0; col < stmt.column_count(); ++col) {
            const std::string name = stmt.column_name(col);
            for (auto& [wanted, found] : columns_)
                if (name == wanted)
                    found = col;
        }
    }

    StatusFacts facts(const Statement& stmt) const {
        return {
            .kind = text(stmt, KIND).value_or(""),
            .status = text(stmt, STATUS).value_or("draft"),
            .total = amount(stmt, TOTAL),
            .paid_total = amount(stmt, PAID_TOTAL),
            .credited_total = amount(stmt, CREDITED_TOTAL),
            .due_date = date(stmt, DUE_DATE),
            .valid_until = date(stmt, VALID_UNTIL),
        };
    }

  private:
    enum Column { KIND, STATUS, TOTAL, PAID_TOTAL, CREDITED_TOTAL, DUE_DATE, VALID_UNTIL };

    std::optional<std::string> text(const Statement& stmt, Column column) const {
        const int col = columns_[column].second;
        if (col < 0 || stmt.column_type(col) != SQLITE_TEXT)
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), col));
        return utf8_lossy(std::string_view(
            bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), col))));
    }
    std::int64_t amount(const Statement& stmt, Column column) const {
        const int col = columns_[column].second;
        if (col < 0 || stmt.column_type(col) != SQLITE_INTEGER)
            return 0;
        return sqlite3_column_int64(stmt.raw(), col);
    }
    std::optional<tv_core::Date> date(const Statement& stmt, Column column) const {
        return parsed_date(text(stmt, column));
    }

    std::pair<std::string_view, int> columns_[7] = {
        {"kind", -1},           {"status", -1},   {"total", -1},       {"paid_total", -1},
        {"credited_total", -1}, {"due_date", -1}, {"valid_until", -1},
    };
};

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    return clean_optional(text);
}

// The list's statement and its parameters for a filter; `one_more` reads a
// row past the limit, which tells whether the limit left any out.
struct ListQuery {
    std::string sql;
    Params params;
    std::int64_t limit = DEFAULT_LIST_LIMIT;
};

ListQuery list_query(std::int64_t business_id, const ListFilter& filter, bool one_more) {
    ListFilter f = filter;
    f.from = trimmed(filter.from);
    f.to = trimmed(filter.to);
    f.status = trimmed(filter.status);
    const std::string search(trim(filter.search.value_or("")));
    const std::int64_t limit = f.limit.value_or(DEFAULT_LIST_LIMIT);
    // A negative LIMIT is none, so only a limit that leaves rows out grows.
    const bool grows = one_more && limit >= 0 && limit < std::numeric_limits<std::int64_t>::max();
    // The limit is the last slot and always there, so all nine slots exist;
    // the ones the statement does not name are ignored.
    return {list_sql(f, !search.empty()),
            {business_id, f.kind, f.customer_id, like_pattern(search), f.from, f.to,
             tv_core::today().to_string(), f.status, grows ? limit + 1 : limit},
            limit};
}

// A linked document's id, kind and number; null when it is gone or unreadable.
nlohmann::json linked_document(Connection& conn, std::int64_t id) {
    auto row = query_one_json_by_id(conn, "SELECT id, kind, number FROM documents WHERE id=?1", id);
    return row ? std::move(*row) : nlohmann::json(nullptr);
}

}  // namespace

json::Result<ListFilter> ListFilter::from_value(const json::Json& value) {
    static const json::RecordReader<ListFilter> reader = json::fields_reader<ListFilter>();
    return reader.read(value);
}

std::string invoice_status_sql(std::string_view today) {
    return invoice_status(today);
}

nlohmann::json display_status(nlohmann::json row) {
    if (!row.is_object())
        row = nlohmann::json::object();
    const StatusFacts facts{
        .kind = text_member(row, "kind").value_or(""),
        .status = text_member(row, "status").value_or("draft"),
        .total = amount_member(row, "total"),
        .paid_total = amount_member(row, "paid_total"),
        .credited_total = amount_member(row, "credited_total"),
        .due_date = date_member(row, "due_date"),
        .valid_until = date_member(row, "valid_until"),
    };
    Shown shown = shown_status(facts, tv_core::today());
    row["display_status"] = std::move(shown.status);
    row["balance"] = shown.balance;
    row["overdue_days"] = shown.overdue_days;
    return row;
}

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                      const ListFilter& filter) {
    const ListQuery query = list_query(business_id, filter, false);
    JsonRows rows = TV_TRY(query_json(conn, query.sql, query.params));
    for (auto& row : rows)
        row = display_status(std::move(row));
    return rows;
}

namespace {

// The list's rows as list_text writes them, and whether the limit left any
// matching document out.
std::expected<json::Written, DbError> rows_text(Connection& conn, std::int64_t business_id,
                                                const ListFilter& filter, bool& truncated) {
    const ListQuery query = list_query(business_id, filter, true);
    const tv_core::Date today = tv_core::today();
    std::optional<StatusColumns> columns;
    std::int64_t written = 0;
    truncated = false;
    const DerivedMembers shown{{"display_status", "balance", "overdue_days"},
                               [&](const Statement& stmt, std::span<std::string> values) {
                                   // The row past the limit is only read.
                                   if (written == query.limit) {
                                       truncated = true;
                                       return false;
                                   }
                                   ++written;
                                   if (!columns)
                                       columns.emplace(stmt);
                                   const Shown row = shown_status(columns->facts(stmt), today);
                                   json::append_string(values[0], row.status);
                                   json::append_integer(values[1], row.balance);
                                   json::append_integer(values[2], row.overdue_days);
                                   return true;
                               }};
    return query_json_text(conn, query.sql, query.params, shown);
}

}  // namespace

std::expected<json::Written, DbError> list_text(Connection& conn, std::int64_t business_id,
                                                const ListFilter& filter) {
    bool truncated = false;
    json::Written reply = TV_TRY(rows_text(conn, business_id, filter, truncated));
    // The members in ascending order, as a row object writes them.
    reply.text.insert(0, "{\"rows\":");
    reply.text += truncated ? ",\"truncated\":true}" : ",\"truncated\":false}";
    return reply;
}

std::expected<void, DbError> append_customer_rows(Connection& conn, std::int64_t business_id,
                                                  std::int64_t customer_id, std::string& out) {
    // Found through the customer's own index, as the list finds them.
    static const std::string sql = fmt::format(
        "SELECT id, kind, number, status, issue_date, due_date, valid_until, currency, total, "
        "paid_total, credited_total FROM documents d WHERE +d.business_id = ?1 AND "
        "d.customer_id = ?2 ORDER BY d.issue_date DESC, d.id DESC LIMIT {}",
        DEFAULT_LIST_LIMIT);
    const tv_core::Date today = tv_core::today();
    std::optional<StatusColumns> columns;
    const DerivedMembers shown{{"display_status", "balance"},
                               [&](const Statement& stmt, std::span<std::string> values) {
                                   if (!columns)
                                       columns.emplace(stmt);
                                   const Shown row = shown_status(columns->facts(stmt), today);
                                   json::append_string(values[0], row.status);
                                   json::append_integer(values[1], row.balance);
                                   return true;
                               }};
    return append_json_text(conn, sql, {business_id, customer_id}, shown, out);
}

std::expected<JsonRows, DbError> list_overdue(Connection& conn, std::int64_t business_id,
                                              std::int64_t count) {
    if (count <= 0)
        return JsonRows{};
    return list(
        conn, business_id,
        {.kind = "invoice", .status = "overdue", .limit = std::min(count, DEFAULT_LIST_LIMIT)});
}

namespace {

// The documents row, with its lines.
std::expected<nlohmann::json, DbError> row_with_lines(Connection& conn, std::int64_t business_id,
                                                      std::int64_t document_id) {
    nlohmann::json doc =
        TV_TRY(query_one_json(conn, "SELECT * FROM documents WHERE id=?1 AND business_id=?2",
                              {document_id, business_id}));
    doc["lines"] = TV_TRY(query_json_by_id(
        conn, "SELECT * FROM document_lines WHERE document_id=?1 ORDER BY position", document_id));
    return doc;
}

using CustomerRead = std::expected<nlohmann::json, DbError> (*)(Connection&, std::int64_t,
                                                                std::int64_t);

// An unreadable customer or link is shown as null rather than failing the read.
void add_customer(Connection& conn, std::int64_t business_id, nlohmann::json& doc,
                  CustomerRead read) {
    nlohmann::json customer = nullptr;
    if (const auto id = integer_member(doc, "customer_id")) {
        if (auto row = read(conn, business_id, *id))
            customer = std::move(*row);
    }
    doc["customer"] = std::move(customer);
}

void add_link(Connection& conn, nlohmann::json& doc, const char* link, const char* key) {
    if (const auto id = integer_member(doc, link))
        doc[key] = linked_document(conn, *id);
}

}  // namespace

std::expected<nlohmann::json, DbError> load(Connection& conn, std::int64_t business_id,
                                            std::int64_t document_id) {
    nlohmann::json doc = TV_TRY(row_with_lines(conn, business_id, document_id));
    doc["payments"] = TV_TRY(query_json_by_id(
        conn, "SELECT * FROM payments WHERE document_id=?1 ORDER BY date, id", document_id));
    doc["credits"] = TV_TRY(query_json_by_id(
        conn,
        "SELECT ca.*, cn.number AS credit_note_number, inv.number AS invoice_number "
        "FROM credit_applications ca JOIN documents cn ON cn.id = ca.credit_note_id "
        "JOIN documents inv ON inv.id = ca.invoice_id "
        "WHERE ca.credit_note_id = ?1 OR ca.invoice_id = ?1 ORDER BY ca.date, ca.id",
        document_id));
    add_customer(conn, business_id, doc, customers::get);
    add_link(conn, doc, "converted_from_id", "converted_from");
    add_link(conn, doc, "converted_to_id", "converted_to");
    add_link(conn, doc, "credit_for_id", "credit_for");
    doc["activity"] = TV_TRY(
        query_json_by_id(conn,
                         "SELECT action, detail, at FROM activity_log WHERE entity IN "
                         "('invoice','quote','credit_note','payment','email') AND entity_id=?1 "
                         "ORDER BY at DESC, id DESC LIMIT 50",
                         document_id));
    return display_status(std::move(doc));
}

std::expected<nlohmann::json, DbError> load_for_print(Connection& conn, std::int64_t business_id,
                                                      std::int64_t document_id) {
    nlohmann::json doc = TV_TRY(row_with_lines(conn, business_id, document_id));
    add_customer(conn, business_id, doc, customers::row);
    add_link(conn, doc, "credit_for_id", "credit_for");
    return display_status(std::move(doc));
}

}  // namespace tv_db::documents
