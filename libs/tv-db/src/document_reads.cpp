#include "tv_db/document_reads.hpp"

#include <limits>
#include <span>
#include <string_view>
#include <utility>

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

// The list's SQL for the filters that are present. Only fixed fragments are
// joined, never input. Leaving out an absent filter (instead of "?2 IS NULL
// OR ...") lets SQLite walk idx_documents_business_kind backwards for a kind,
// so a first page reads only its own rows.
std::string list_branch(const ListFilter& f, bool searching, const char* kind_condition) {
    std::string sql =
        "SELECT d.id, d.kind, d.number, d.status, d.customer_id, d.issue_date, d.due_date, "
        "d.valid_until, d.reference, d.currency, d.subtotal, d.tax_total, d.total, d.paid_total, "
        "d.credited_total, d.converted_to_id, d.converted_from_id, d.recurring_profile_id, "
        "d.sent_at, d.created_at, c.name AS customer_name, c.company AS customer_company, "
        "c.email AS customer_email "
        "FROM documents d JOIN customers c ON c.id = d.customer_id WHERE d.business_id = ?1";
    sql += kind_condition;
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
    return sql;
}

constexpr const char* ORDER = " ORDER BY d.issue_date DESC, d.id DESC LIMIT ?7";

std::string list_sql(const ListFilter& f, bool searching) {
    if (f.kind || f.customer_id) {
        return list_branch(f, searching, f.kind ? " AND d.kind = ?2" : "") + ORDER;
    }
    // Without a kind there is no index in date order; the schema allows only
    // three kinds, so merging each kind's newest rows gives the same list
    // without sorting every document of the business.
    std::string sql = "SELECT * FROM (";
    const char* kinds[] = {" AND d.kind = 'invoice'", " AND d.kind = 'quote'",
                           " AND d.kind = 'credit_note'"};
    for (const char* kind : kinds) {
        if (kind != kinds[0])
            sql += " UNION ALL ";
        sql += "SELECT * FROM (" + list_branch(f, searching, kind) + ORDER + ")";
    }
    return sql + ") ORDER BY issue_date DESC, id DESC LIMIT ?7";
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

bool keeps(const std::string& wanted, std::string_view shown) {
    if (wanted == "unpaid")
        return shown == "sent" || shown == "partial" || shown == "overdue";
    return shown == wanted;
}

// The list's statement and its parameters for a filter, and the display status
// that the rows are then narrowed to.
struct ListQuery {
    std::string sql;
    Params params;
    std::optional<std::string> status;
};

ListQuery list_query(std::int64_t business_id, const ListFilter& filter) {
    ListFilter f = filter;
    f.from = trimmed(filter.from);
    f.to = trimmed(filter.to);
    const std::string search(trim(filter.search.value_or("")));
    // ?7 is always there, so all seven slots exist; unused ones are ignored.
    return {list_sql(f, !search.empty()),
            {business_id, f.kind, f.customer_id, like_pattern(search), f.from, f.to,
             f.limit.value_or(DEFAULT_LIST_LIMIT)},
            trimmed(filter.status)};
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
    const ListQuery query = list_query(business_id, filter);
    JsonRows rows = TV_TRY(query_json(conn, query.sql, query.params));
    JsonRows out;
    out.reserve(rows.size());
    for (auto& row : rows) {
        nlohmann::json shown = display_status(std::move(row));
        if (!query.status ||
            keeps(*query.status, shown["display_status"].get_ref<const std::string&>()))
            out.push_back(std::move(shown));
    }
    return out;
}

std::expected<json::Written, DbError> list_text(Connection& conn, std::int64_t business_id,
                                                const ListFilter& filter) {
    const ListQuery query = list_query(business_id, filter);
    const tv_core::Date today = tv_core::today();
    std::optional<StatusColumns> columns;
    const DerivedMembers shown{{"display_status", "balance", "overdue_days"},
                               [&](const Statement& stmt, std::span<std::string> values) {
                                   if (!columns)
                                       columns.emplace(stmt);
                                   const Shown row = shown_status(columns->facts(stmt), today);
                                   if (query.status && !keeps(*query.status, row.status))
                                       return false;
                                   json::append_string(values[0], row.status);
                                   json::append_integer(values[1], row.balance);
                                   json::append_integer(values[2], row.overdue_days);
                                   return true;
                               }};
    return query_json_text(conn, query.sql, query.params, shown);
}

std::expected<JsonRows, DbError> list_overdue(Connection& conn, std::int64_t business_id,
                                              std::int64_t count) {
    JsonRows rows;
    const tv_core::Date today = tv_core::today();
    if (count <= 0)
        return rows;
    // The list's own rows, in its order and under its cap, narrowed in SQL to
    // the candidates: every overdue invoice passes the condition (a due date
    // that reads as a date has four digits of year, so text order is date
    // order), and display_status still decides each one, as the list does.
    static const std::string sql =
        "SELECT * FROM (" + list_branch({.kind = "invoice"}, false, " AND d.kind = ?2") + ORDER +
        ") WHERE status NOT IN ('draft','void') AND due_date < ?8 AND NOT (typeof(total) = "
        "'integer' AND typeof(paid_total) = 'integer' AND typeof(credited_total) = 'integer' AND "
        "(total <= 0 OR paid_total + credited_total >= total))";
    const Params params = {business_id,  "invoice",    std::nullopt,       std::nullopt,
                           std::nullopt, std::nullopt, DEFAULT_LIST_LIMIT, today.to_string()};
    TV_TRY(for_each_json_row(conn, sql, params, [&](nlohmann::json row) {
        nlohmann::json shown = display_status(std::move(row));
        if (shown["display_status"] == "overdue")
            rows.push_back(std::move(shown));
        return static_cast<std::int64_t>(rows.size()) < count;
    }));
    return rows;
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
