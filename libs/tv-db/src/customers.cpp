#include "tv_db/customers.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "tv_core/counts.hpp"
#include "tv_core/error.hpp"
#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::customers {

namespace json = tv_core::json;

namespace {

// Below this the terms' absolute values add up to less than 2^63, with room
// for TOTAL's rounding.
constexpr std::string_view SUM_BOUND = "9.2e18";

// A sum over a customer's rows that cannot fail the query: NULL when its terms
// could pass 2^63 on the way, where SQLite's SUM would fail every row of the
// query with "integer overflow".
std::string checked_sum(std::string_view term, std::string_view rows) {
    return fmt::format(
        "(CASE WHEN (SELECT TOTAL(abs({0})) {1}) < {2} THEN (SELECT COALESCE(SUM({0}),0) {1}) "
        "END)",
        term, rows, SUM_BOUND);
}

// The same sum as an aggregate over rows read once, SUM beside TOTAL(abs): NULL
// where checked_sum is, but SUM itself fails with "integer overflow" when a
// partial sum passes 2^63, and the checked form must answer then.
std::string one_pass_sum(std::string_view term) {
    return fmt::format("CASE WHEN TOTAL(abs({0})) < {1} THEN COALESCE(SUM({0}),0) END", term,
                       SUM_BOUND);
}

constexpr std::string_view OPEN_INVOICE_BALANCE = "d.total - d.paid_total - d.credited_total";

// A scalar sub-select over `customers c`: the customer's open balance, summed
// over its invoices that are neither draft nor void. Quotes and credit notes
// count 0; an applied credit note lowers it through the invoice's credited_total.
// NULL for a customer whose invoices add up past what an amount holds.
const std::string BALANCE_SQL = checked_sum(
    "CASE WHEN d.kind='invoice' THEN d.total - d.paid_total - d.credited_total ELSE 0 END",
    "FROM documents d WHERE d.customer_id=c.id AND d.status NOT IN ('draft','void')");

// Every text but the notes stays on one line: control characters typed, pasted or
// imported into a name or an address line go (tv_core::single_line), as from a mail header.
std::string one_line(std::string_view text) {
    return std::string(trim(tv_core::single_line(text)));
}

std::optional<std::string> line(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return clean_optional(tv_core::single_line(*text));
}

// The leading key values, then the written columns name to notes in their stored form.
Params stored_values(Params values, const CustomerInput& in, const std::string& default_currency) {
    const auto currency = line(in.currency);
    const auto language = line(in.language);
    const Params columns = {one_line(in.name),
                            line(in.company),
                            line(in.email),
                            line(in.cc_emails),
                            line(in.phone),
                            line(in.website),
                            line(in.tax_id),
                            line(in.billing_line1),
                            line(in.billing_line2),
                            line(in.billing_city),
                            line(in.billing_region),
                            line(in.billing_postal_code),
                            line(in.billing_country),
                            line(in.shipping_line1),
                            line(in.shipping_line2),
                            line(in.shipping_city),
                            line(in.shipping_region),
                            line(in.shipping_postal_code),
                            line(in.shipping_country),
                            currency ? upper_case(*currency) : default_currency,
                            language ? *language : std::string("en"),
                            in.payment_terms_days,
                            in.tax_exempt,
                            clean_optional(in.notes)};
    return concat(std::move(values), columns);
}

std::optional<std::string> email_key(const CustomerInput& in) {
    const auto email = line(in.email);
    if (!email)
        return std::nullopt;
    return fold_case(*email);
}

}  // namespace

json::Result<CustomerInput> CustomerInput::from_value(const json::Json& value) {
    static const json::RecordReader<CustomerInput> reader = json::fields_reader<CustomerInput>();
    return reader.read(value);
}

nlohmann::ordered_json to_json(const ImportPreviewRow& row) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["row"] = row.row;
    out["status"] = row.status;
    out["message"] = row.message ? nlohmann::ordered_json(*row.message) : nullptr;
    out["existing_id"] = row.existing_id ? nlohmann::ordered_json(*row.existing_id) : nullptr;
    return out;
}

std::expected<void, DbError> validate(const CustomerInput& input) {
    if (one_line(input.name).empty()) {
        return std::unexpected(DbError::message("Customer name is required"));
    }
    // No currency is the business's own.
    if (const auto currency = line(input.currency))
        TV_TRY(check_currency(*currency));
    // Negative terms would make its invoices due before they are issued.
    if (input.payment_terms_days && *input.payment_terms_days < 0)
        return std::unexpected(DbError::message("Payment terms cannot be negative"));
    if (input.payment_terms_days && !tv_core::counts::DAYS.holds(*input.payment_terms_days))
        return std::unexpected(DbError::message(tv_core::counts::DAYS.sentence()));
    if (const auto email = line(input.email)) {
        if (email->find('@') == std::string::npos || email->find(' ') != std::string::npos) {
            return std::unexpected(DbError::message("Invalid email address: " + *email));
        }
    }
    return {};
}

std::expected<std::string, DbError> business_currency(Connection& conn, std::int64_t business_id) {
    return query_row(conn, "SELECT currency FROM businesses WHERE id=?1", {business_id},
                     first_text);
}

std::expected<std::int64_t, DbError> insert(Connection& conn, std::int64_t business_id,
                                            const CustomerInput& input,
                                            const std::string& default_currency) {
    TV_TRY(execute(conn,
                   "INSERT INTO customers (business_id, name, company, email, cc_emails, phone, "
                   "website, tax_id, billing_line1, billing_line2, billing_city, billing_region, "
                   "billing_postal_code, billing_country, shipping_line1, shipping_line2, "
                   "shipping_city, shipping_region, shipping_postal_code, shipping_country, "
                   "currency, language, payment_terms_days, tax_exempt, notes) VALUES "
                   "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,"
                   "?22,?23,?24,?25)",
                   stored_values({business_id}, input, default_currency)));
    return conn.last_insert_rowid();
}

namespace {

// The three figures of one customer, each over the rows it sums read once.
const std::string& figures_sql() {
    static const std::string sql = fmt::format(
        "SELECT c.*, inv.balance, inv.total_invoiced, pay.total_paid "
        "FROM customers c, "
        "(SELECT {} AS balance, {} AS total_invoiced "
        "FROM documents d WHERE d.customer_id=?1 AND d.kind='invoice' "
        "AND d.status NOT IN ('draft','void')) inv, "
        "(SELECT {} AS total_paid "
        "FROM payments p JOIN documents d ON d.id=p.document_id WHERE d.customer_id=?1) pay "
        "WHERE c.id=?1 AND c.business_id=?2",
        one_pass_sum(OPEN_INVOICE_BALANCE), one_pass_sum("d.total"), one_pass_sum("p.amount"));
    return sql;
}

const std::string& checked_figures_sql() {
    static const std::string sql = fmt::format(
        "SELECT c.*, {} AS balance, {} AS total_invoiced, {} AS total_paid "
        "FROM customers c WHERE c.id=?1 AND c.business_id=?2",
        BALANCE_SQL,
        checked_sum("d.total",
                    "FROM documents d WHERE d.customer_id=c.id AND "
                    "d.kind='invoice' AND d.status NOT IN ('draft','void')"),
        checked_sum("p.amount",
                    "FROM payments p JOIN documents d ON d.id=p.document_id "
                    "WHERE d.customer_id=c.id"));
    return sql;
}

bool is_integer_overflow(const DbError& error) {
    return error.kind() == DbError::Kind::Database && error.detail() == "integer overflow";
}

}  // namespace

std::expected<nlohmann::json, DbError> get(Connection& conn, std::int64_t business_id,
                                           std::int64_t customer_id) {
    auto read = query_one_json(conn, figures_sql(), {customer_id, business_id});
    if (!read && is_integer_overflow(read.error()))
        read = query_one_json(conn, checked_figures_sql(), {customer_id, business_id});
    nlohmann::json customer = TV_TRY(std::move(read));
    for (const char* figure : {"balance", "total_invoiced", "total_paid"})
        if (customer[figure].is_null())
            return std::unexpected(DbError(tv_core::amount_too_large()));
    return customer;
}

std::expected<nlohmann::json, DbError> row(Connection& conn, std::int64_t business_id,
                                           std::int64_t customer_id) {
    return query_one_json(conn, "SELECT * FROM customers WHERE id=?1 AND business_id=?2",
                          {customer_id, business_id});
}

std::expected<std::int64_t, DbError> create(Connection& conn, std::int64_t business_id,
                                            const CustomerInput& input) {
    TV_TRY(validate(input));
    auto tx = TV_TRY(Transaction::begin(conn));
    const std::string currency = TV_TRY(business_currency(conn, business_id));
    const std::int64_t id = TV_TRY(insert(conn, business_id, input, currency));
    TV_TRY(log_activity(conn, business_id, "customer", id, "created", input.name));
    TV_TRY(tx.commit());
    return id;
}

std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                    std::int64_t customer_id, const CustomerInput& input) {
    TV_TRY(validate(input));
    const std::string currency = TV_TRY(business_currency(conn, business_id));
    TV_TRY(
        execute_found(conn,
                      "UPDATE customers SET name=?3, company=?4, email=?5, cc_emails=?6, phone=?7, "
                      "website=?8, tax_id=?9, billing_line1=?10, billing_line2=?11, "
                      "billing_city=?12, billing_region=?13, billing_postal_code=?14, "
                      "billing_country=?15, shipping_line1=?16, shipping_line2=?17, "
                      "shipping_city=?18, shipping_region=?19, shipping_postal_code=?20, "
                      "shipping_country=?21, currency=?22, language=?23, payment_terms_days=?24, "
                      "tax_exempt=?25, notes=?26, updated_at=datetime('now') "
                      "WHERE id=?1 AND business_id=?2",
                      stored_values({customer_id, business_id}, input, currency)));
    return {};
}

std::expected<std::vector<ImportPreviewRow>, DbError> preview_import(
    Connection& conn, std::int64_t business_id, const std::vector<CustomerInput>& records) {
    // The first stored customer per key, in the order the query yields them.
    std::unordered_map<std::string, std::int64_t> by_email;
    std::unordered_map<std::string, std::int64_t> by_name_without_email;
    {
        auto stmt = TV_TRY(conn.cached(
            "SELECT id, LOWER(IFNULL(email,'')), LOWER(name) FROM customers WHERE business_id=?1"));
        TV_TRY(stmt->bind({business_id}));
        while (TV_TRY(stmt->step())) {
            const std::int64_t id = TV_TRY(stmt->read_int64(0));
            const std::string email = fold_case(TV_TRY(stmt->read_text(1)));
            if (email.empty()) {
                by_name_without_email.try_emplace(fold_case(TV_TRY(stmt->read_text(2))), id);
            } else {
                by_email.try_emplace(email, id);
            }
        }
    }

    std::unordered_set<std::string> emails_seen;
    std::unordered_set<std::string> names_seen;
    std::vector<ImportPreviewRow> rows;
    rows.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CustomerInput& record = records[i];
        ImportPreviewRow row{static_cast<std::int64_t>(i), "new", std::nullopt, std::nullopt};
        if (auto valid = validate(record); !valid) {
            row.status = "invalid";
            row.message = valid.error().text();
            rows.push_back(std::move(row));
            continue;
        }
        const auto email = email_key(record);
        const std::string name = fold_case(one_line(record.name));
        const auto& stored = email ? by_email : by_name_without_email;
        if (const auto match = stored.find(email ? *email : name); match != stored.end()) {
            row.status = "duplicate";
            row.message = "Already in Tallyvane — will be left as is";
            row.existing_id = match->second;
        } else if (!(email ? emails_seen.insert(*email) : names_seen.insert(name)).second) {
            row.status = "duplicate_in_file";
            row.message = "Appears earlier in this file";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::expected<ImportResult, DbError> import(Connection& conn, std::int64_t business_id,
                                            const std::vector<CustomerInput>& records) {
    const auto preview = TV_TRY(preview_import(conn, business_id, records));
    std::vector<const CustomerInput*> fresh;
    for (const ImportPreviewRow& row : preview) {
        if (row.status == "new")
            fresh.push_back(&records[static_cast<std::size_t>(row.row)]);
    }
    const ImportResult result{static_cast<std::int64_t>(fresh.size()),
                              static_cast<std::int64_t>(records.size() - fresh.size())};

    auto tx = TV_TRY(Transaction::begin(conn));
    const std::string currency = TV_TRY(business_currency(conn, business_id));
    for (const CustomerInput* record : fresh) {
        TV_TRY(insert(conn, business_id, *record, currency));
    }
    TV_TRY(log_activity(conn, business_id, "customer", 0, "imported",
                        fmt::format("{} imported, {} skipped", result.imported, result.skipped)));
    TV_TRY(tx.commit());
    return result;
}

namespace {

// The customers of the list with their balance computed by `balance` and their count of
// invoices.
std::string list_sql(const std::string& balance) {
    std::string columns;
    for (const std::string_view column : LIST_COLUMNS)
        columns += fmt::format("c.{}, ", column);
    return fmt::format(
        "SELECT {}{} AS balance, "
        "(SELECT COUNT(*) FROM documents d WHERE d.customer_id = c.id AND d.kind = 'invoice') "
        "AS invoice_count "
        "FROM customers c WHERE c.business_id = ?1 AND "
        "(CASE WHEN ?3 THEN c.archived_at IS NOT NULL ELSE c.archived_at IS NULL END) AND "
        "(IFNULL(c.name, '') LIKE ?2 OR IFNULL(c.company, '') LIKE ?2 OR "
        "IFNULL(c.email, '') LIKE ?2 OR IFNULL(c.phone, '') LIKE ?2) "
        "ORDER BY c.name COLLATE NOCASE, c.id",
        columns, balance);
}

// BALANCE_SQL with each customer's open invoices read once; quotes and credit
// notes, which count 0 there, are not read.
const std::string ONE_PASS_BALANCE_SQL = fmt::format(
    "(SELECT {} FROM documents d "
    "WHERE d.customer_id=c.id AND d.kind='invoice' AND d.status NOT IN ('draft','void'))",
    one_pass_sum(OPEN_INVOICE_BALANCE));

}  // namespace

std::expected<tv_core::json::Written, DbError> list(Connection& conn, std::int64_t business_id,
                                                    const std::optional<std::string>& search,
                                                    bool archived) {
    static const std::string one_pass = list_sql(ONE_PASS_BALANCE_SQL);
    static const std::string checked = list_sql(BALANCE_SQL);
    const Params params = {business_id, like_pattern(search), archived};
    auto text = query_json_text(conn, one_pass, params);
    if (!text && is_integer_overflow(text.error()))
        text = query_json_text(conn, checked, params);
    return text;
}

std::expected<tv_core::json::Written, DbError> list_whole(Connection& conn,
                                                          std::int64_t business_id) {
    return query_json_text(conn,
                           "SELECT * FROM customers WHERE business_id = ?1 AND archived_at IS NULL "
                           "ORDER BY name COLLATE NOCASE, id",
                           {business_id});
}

std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id,
                                          std::int64_t customer_id, bool archived) {
    TV_TRY(execute_found(conn,
                         "UPDATE customers SET archived_at = CASE WHEN ?3 THEN datetime('now') "
                         "END, updated_at = datetime('now') WHERE id = ?1 AND business_id = ?2",
                         {customer_id, business_id, archived}));
    return {};
}

std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                    std::int64_t customer_id) {
    // Another business's customer is not found, whatever it has.
    TV_TRY(query_row(conn, "SELECT id FROM customers WHERE id = ?1 AND business_id = ?2",
                     {customer_id, business_id}, first_int64));
    // Every document counts, void ones and those of any business included.
    const std::int64_t documents = TV_TRY(query_row(
        conn, "SELECT COUNT(*) FROM documents WHERE customer_id = ?1", {customer_id}, first_int64));
    if (documents > 0)
        return std::unexpected(
            DbError::message("This customer has documents. Archive them instead."));
    const std::int64_t profiles =
        TV_TRY(query_row(conn, "SELECT COUNT(*) FROM recurring_profiles WHERE customer_id = ?1",
                         {customer_id}, first_int64));
    if (profiles > 0)
        return std::unexpected(DbError::message("This customer is used by a recurring invoice"));
    TV_TRY(execute(conn, "DELETE FROM customers WHERE id = ?1 AND business_id = ?2",
                   {customer_id, business_id}));
    return {};
}

}  // namespace tv_db::customers
