/*
 * Stores a business's customers and works out what they owe in each currency. Input passes
 * validate and then stored_values, which gives insert and update the same cleaned text and
 * defaults. The sums for one customer and for the list come as pairs of SQL texts: a fast one, and
 * a checked one run when SQLite reports an integer overflow. An import first gives each record a
 * status in preview_import, then inserts those marked new in one transaction.
 */
#include "tv_db/customers.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "tv_core/counts.hpp"
#include "tv_core/error.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/json_parse.hpp"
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

// A sum over rows read once, SUM beside TOTAL(abs): NULL when its terms could
// pass 2^63 on the way. SUM itself fails with "integer overflow" when a partial
// sum passes 2^63, and a checked form must answer then (grouped_sums).
std::string one_pass_sum(std::string_view term) {
    // COALESCE turns a sum without terms into 0, which leaves NULL to mean too large. The test is
    // on magnitudes, not on the result: 5e18 and -5e18 add up to 0, yet their absolute values
    // reach 1e19 and the answer is NULL.
    return fmt::format("CASE WHEN TOTAL(abs({0})) < {1} THEN COALESCE(SUM({0}),0) END", term,
                       SUM_BOUND);
}

// Written over the alias d, so a query that uses it must name the documents table d.
constexpr std::string_view OPEN_INVOICE_BALANCE = "d.total - d.paid_total - d.credited_total";

// Every text but the notes stays on one line: control characters typed, pasted or
// imported into a name or an address line go (tv_core::single_line), as from a mail header.
std::string one_line(std::string_view text) {
    // Trimmed last, because removing a control character can leave a space at either end.
    return std::string(trim(tv_core::single_line(text)));
}

// validate and email_key read through this as well, so the text that is checked or matched is the
// text that gets stored.
std::optional<std::string> line(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return clean_optional(tv_core::single_line(*text));
}

// The leading key values, then the written columns name to notes in their stored form.
Params stored_values(Params values, const CustomerInput& in, const std::string& default_currency) {
    const auto currency = line(in.currency);
    const auto language = line(in.language);
    // The order is that of the placeholders in both statements. insert passes one leading key, so
    // name is ?2 and notes ?25; update passes two, so name is ?3 and notes ?26. A column added or
    // moved here has to change in both SQL texts too.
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

// The key an import matches on. Case is folded, so two spellings that differ in case alone are one
// customer; without an email the caller matches by name instead.
std::optional<std::string> email_key(const CustomerInput& in) {
    const auto email = line(in.email);
    if (!email)
        return std::nullopt;
    return fold_case(*email);
}

}  // namespace

json::Result<CustomerInput> CustomerInput::from_value(const json::Json& value) {
    // Built on the first call and shared by the later ones.
    static const json::RecordReader<CustomerInput> reader = json::fields_reader<CustomerInput>();
    return reader.read(value);
}

nlohmann::ordered_json to_json(const ImportPreviewRow& row) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["row"] = row.row;
    out["status"] = row.status;
    // An absent value is written as null, so the member is present in each row.
    out["message"] = row.message ? nlohmann::ordered_json(*row.message) : nullptr;
    out["existing_id"] = row.existing_id ? nlohmann::ordered_json(*row.existing_id) : nullptr;
    return out;
}

// Stops at the first problem found. insert does not call this, so whoever calls insert must have
// validated the record before.
std::expected<void, DbError> validate(const CustomerInput& input) {
    // Tested in its stored form, so a name of spaces alone counts as missing.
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
        // A light test: an @ somewhere and no space is enough, and the rest of the address syntax
        // is not looked at.
        if (email->find('@') == std::string::npos || email->find(' ') != std::string::npos) {
            return std::unexpected(DbError::message("Invalid email address: " + *email));
        }
    }
    return {};
}

// The currency stored for a customer that names none. Callers read it once and hand it to insert,
// so an import does not query it for each record.
std::expected<std::string, DbError> business_currency(Connection& conn, std::int64_t business_id) {
    return query_row(conn, "SELECT currency FROM businesses WHERE id=?1", {business_id},
                     first_text);
}

// Neither validates nor opens a transaction; create and import do both around it.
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
    // The id belongs to the connection's latest insert, so no other insert may come between the
    // statement and this read.
    return conn.last_insert_rowid();
}

namespace {

// The overflow is told from other database errors by SQLite's message text alone; should that text
// differ, the checked form would not be tried.
bool is_integer_overflow(const DbError& error) {
    return error.kind() == DbError::Kind::Database && error.detail() == "integer overflow";
}

// Sums over a customer's rows, one row per group of `keys` (the key columns
// k0, k1, …, then one sum per term, s0, s1, …): `rows` is a "FROM … WHERE …"
// text naming the documents `d`. SQLite's SUM fails the whole statement with
// "integer overflow" once a partial sum passes 2^63; the checked form then
// sums a group only when its terms' magnitude fits, NULL otherwise.
struct GroupedSums {
    // Reads the rows once, but one overflowing group fails the whole statement.
    std::string one_pass;
    // Reads the rows for the magnitudes, then again for each sum that fits.
    std::string checked;
};

// For the key d.currency and the term d.total, the one pass is SELECT d.currency AS k0, then the
// guarded sum AS s0, the rows, and GROUP BY k0. The checked form puts k0 and the magnitude m0 in
// an inner query g and sums again in a subquery per group. Keys, terms and rows are pasted in as
// SQL, so they must be fixed texts and not input; outside values go through placeholders. At least
// one key is needed, as the terms start with a comma.
GroupedSums grouped_sums(std::span<const std::string_view> keys,
                         std::span<const std::string_view> terms, std::string_view rows) {
    std::string key_list;
    std::string group_list;
    std::string outer_keys;
    std::string same_group;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const char* comma = i == 0 ? "" : ", ";
        key_list += fmt::format("{}{} AS k{}", comma, keys[i], i);
        group_list += fmt::format("{}k{}", comma, i);
        outer_keys += fmt::format("{}g.k{} AS k{}", comma, i, i);
        // IS, unlike =, also matches NULL to NULL; with = a group without a currency would find no
        // rows and sum to 0. The leading AND continues the WHERE clause, so the rows text must end
        // in one.
        same_group += fmt::format(" AND {} IS g.k{}", keys[i], i);
    }
    std::string one_pass_terms;
    std::string magnitudes;
    std::string checked_terms;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        one_pass_terms += fmt::format(", {} AS s{}", one_pass_sum(terms[i]), i);
        // TOTAL adds in floating point, so a large group gives a large number here instead of an
        // error.
        magnitudes += fmt::format(", TOTAL(abs({})) AS m{}", terms[i], i);
        // The subquery with SUM stands inside the CASE branch, so it does not run for a group at
        // or over the bound and cannot raise the overflow there. Other groups still get their
        // exact integer sum.
        checked_terms += fmt::format(
            ", CASE WHEN g.m{0} < {1} THEN (SELECT COALESCE(SUM({2}),0) {3}{4}) END AS s{0}", i,
            SUM_BOUND, terms[i], rows, same_group);
    }
    return {
        fmt::format("SELECT {}{} {} GROUP BY {}", key_list, one_pass_terms, rows, group_list),
        fmt::format("SELECT {}{} FROM (SELECT {}{} {} GROUP BY {}) g", outer_keys, checked_terms,
                    key_list, magnitudes, rows, group_list),
    };
}

// A sum as SQLite gives it: an integer, a real number where a stored figure
// is one, or null where the terms pass what an amount holds.
nlohmann::json sum_value(const Statement& stmt, int col) {
    // The null must stay distinct from 0: get turns it into an error, and showing 0 would hide a
    // debt too large to state.
    switch (stmt.column_type(col)) {
        case SQLITE_INTEGER:
            return stmt.read_int64(col).value_or(0);
        case SQLITE_FLOAT:
            return stmt.read_double(col).value_or(0.0);
        default:
            return nullptr;
    }
}

// Each row of the grouped sums handed to `take`, from the checked form when
// the one pass overflows (the rows taken so far are then dropped by `restart`).
std::expected<void, DbError> read_grouped(Connection& conn, const GroupedSums& sums,
                                          const Params& params,
                                          const std::function<void()>& restart,
                                          const std::function<void(const Statement&)>& take) {
    const auto read = [&](const std::string& sql) -> std::expected<void, DbError> {
        auto stmt = TV_TRY(conn.cached(sql));
        TV_TRY(stmt->bind(params));
        // Rows are handed over while the statement still runs, so an error can come after some
        // have been taken.
        while (TV_TRY(stmt->step()))
            take(*stmt);
        return {};
    };
    auto done = read(sums.one_pass);
    // Other errors go back unchanged. The second result is final: a group that is too large now
    // arrives as NULL, not as a failure.
    if (!done && is_integer_overflow(done.error())) {
        restart();
        done = read(sums.checked);
    }
    return done;
}

// Shared by get and the list, so that both count the same invoices as owed. It relies on the alias
// d.
constexpr std::string_view ISSUED_INVOICES =
    "d.kind='invoice' AND d.status NOT IN ('draft','void')";

// One currency's figures of a customer.
struct Figures {
    // JSON values instead of integers, because a sum may also be a real number or null. The zeros
    // stand for a currency that has payments but no issued invoices, or the reverse.
    nlohmann::json balance = 0;
    nlohmann::json total_invoiced = 0;
    nlohmann::json total_paid = 0;
};

const GroupedSums& invoice_sums() {
    static constexpr std::string_view keys[] = {"d.currency"};
    // The order sets the columns get reads: 0 is the currency, 1 the open balance, 2 the invoiced
    // total.
    static constexpr std::string_view terms[] = {OPEN_INVOICE_BALANCE, "d.total"};
    static const GroupedSums sums = grouped_sums(
        keys, terms,
        fmt::format("FROM documents d WHERE d.customer_id=?1 AND {}", ISSUED_INVOICES));
    return sums;
}

// Payments on every document of the customer, whatever its kind and status,
// in the document's currency.
const GroupedSums& payment_sums() {
    static constexpr std::string_view keys[] = {"d.currency"};
    static constexpr std::string_view terms[] = {"p.amount"};
    static const GroupedSums sums = grouped_sums(
        keys, terms,
        "FROM payments p JOIN documents d ON d.id=p.document_id WHERE d.customer_id=?1");
    return sums;
}

// A currency that cannot be read as text falls under the empty key, so its amounts still show up.
std::string currency_key(const Statement& stmt) {
    auto text = stmt.read_text(0);
    return text ? std::move(*text) : std::string();
}

}  // namespace

std::expected<nlohmann::json, DbError> get(Connection& conn, std::int64_t business_id,
                                           std::int64_t customer_id) {
    // Has to come first: it is the one read here that checks the business, as the sums below go by
    // the customer id alone.
    nlohmann::json customer = TV_TRY(row(conn, business_id, customer_id));
    const std::string own = tv_core::json::text_member(customer, "currency").value_or("");
    // An ordered map, so the currencies after the customer's own come out in order of their code.
    std::map<std::string, Figures> by_currency;
    const Params params = {customer_id};
    TV_TRY(read_grouped(
        conn, invoice_sums(), params, [&] { by_currency.clear(); },
        [&](const Statement& stmt) {
            Figures& figures = by_currency[currency_key(stmt)];
            figures.balance = sum_value(stmt, 1);
            figures.total_invoiced = sum_value(stmt, 2);
        }));
    std::map<std::string, nlohmann::json> paid;
    TV_TRY(read_grouped(
        conn, payment_sums(), params, [&] { paid.clear(); },
        [&](const Statement& stmt) { paid[currency_key(stmt)] = sum_value(stmt, 1); }));
    // The lookup adds a currency that so far has no entry. With 500 paid on a EUR document and no
    // issued EUR invoice, the entry is balance 0, invoiced 0, paid 500.
    for (auto& [currency, amount] : paid)
        by_currency[currency].total_paid = std::move(amount);

    nlohmann::json figures = nlohmann::json::array();
    const auto add = [&](const std::string& currency, const Figures& f) {
        figures.push_back({{"balance", f.balance},
                           {"currency", currency},
                           {"total_invoiced", f.total_invoiced},
                           {"total_paid", f.total_paid}});
    };
    // The customer's own currency comes first even when nothing was billed in it, with zeros. For
    // own USD and sums in CAD and USD, the order is USD, CAD.
    const auto own_figures = by_currency.find(own);
    add(own, own_figures == by_currency.end() ? Figures{} : own_figures->second);
    for (const auto& [currency, f] : by_currency)
        if (currency != own)
            add(currency, f);
    // One sum that is too large, in whichever currency, fails the whole call. The list is more
    // lenient and writes null for that balance.
    for (const nlohmann::json& entry : figures)
        for (const char* figure : {"balance", "total_invoiced", "total_paid"})
            if (entry[figure].is_null())
                return std::unexpected(DbError(tv_core::amount_too_large()));
    customer["figures"] = std::move(figures);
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
    // The customer and its activity entry are committed together; if either fails, the return
    // comes before the commit.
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
    // The written columns are replaced, not merged: an input without currency or language sets the
    // business's currency and en, whatever was stored before. The caller must therefore pass the
    // complete record.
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
    // Holds just the stored customers that have no email. A record without one is therefore new
    // even if a stored customer of the same name has an email.
    std::unordered_map<std::string, std::int64_t> by_name_without_email;
    {
        auto stmt = TV_TRY(conn.cached(
            "SELECT id, LOWER(IFNULL(email,'')), LOWER(name) FROM customers WHERE business_id=?1"));
        TV_TRY(stmt->bind({business_id}));
        while (TV_TRY(stmt->step())) {
            const std::int64_t id = TV_TRY(stmt->read_int64(0));
            // SQLite's LOWER by default changes ASCII letters alone, so the text goes through
            // fold_case too, as the records' keys do; otherwise accented capitals would not match.
            const std::string email = fold_case(TV_TRY(stmt->read_text(1)));
            if (email.empty()) {
                // try_emplace keeps the entry already there, so with two stored namesakes the
                // first one read gives existing_id.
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
        // Each record gets one row, in the same order, with its index counted from 0. import uses
        // that index to find the record again.
        ImportPreviewRow row{static_cast<std::int64_t>(i), "new", std::nullopt, std::nullopt};
        if (auto valid = validate(record); !valid) {
            row.status = "invalid";
            row.message = valid.error().text();
            rows.push_back(std::move(row));
            // An invalid record leaves no key behind, so a later valid one with the same email can
            // still be new.
            continue;
        }
        const auto email = email_key(record);
        const std::string name = fold_case(one_line(record.name));
        // An email decides alone where there is one: two records with the same name but different
        // emails both stay new.
        const auto& stored = email ? by_email : by_name_without_email;
        if (const auto match = stored.find(email ? *email : name); match != stored.end()) {
            row.status = "duplicate";
            row.message = "Already in Tallyvane — will be left as is";
            row.existing_id = match->second;
        } else if (!(email ? emails_seen.insert(*email) : names_seen.insert(name)).second) {
            // insert reports false for a key already in the set. Of three equal records that are
            // not stored yet, the first stays new and the other two end here.
            row.status = "duplicate_in_file";
            row.message = "Appears earlier in this file";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::expected<ImportResult, DbError> import(Connection& conn, std::int64_t business_id,
                                            const std::vector<CustomerInput>& records) {
    // The statuses are worked out afresh and not taken from the caller, so customers added since
    // an earlier preview are recognised.
    const auto preview = TV_TRY(preview_import(conn, business_id, records));
    // Pointers into the caller's records, which stay unchanged for the length of the call.
    std::vector<const CustomerInput*> fresh;
    for (const ImportPreviewRow& row : preview) {
        if (row.status == "new")
            fresh.push_back(&records[static_cast<std::size_t>(row.row)]);
    }
    // Skipped covers invalid records and both kinds of duplicate: of 10 records with 7 new, 7 are
    // imported and 3 skipped.
    const ImportResult result{static_cast<std::int64_t>(fresh.size()),
                              static_cast<std::int64_t>(records.size() - fresh.size())};

    // One transaction for the whole import, so a record that fails to insert leaves none of the
    // others behind.
    auto tx = TV_TRY(Transaction::begin(conn));
    const std::string currency = TV_TRY(business_currency(conn, business_id));
    for (const CustomerInput* record : fresh) {
        TV_TRY(insert(conn, business_id, *record, currency));
    }
    // A single entry for the import, with 0 where create passes the customer's id. It is written
    // even when nothing was new.
    TV_TRY(log_activity(conn, business_id, "customer", 0, "imported",
                        fmt::format("{} imported, {} skipped", result.imported, result.skipped)));
    TV_TRY(tx.commit());
    return result;
}

namespace {

// The customers the list holds, as `c`: ?1 the business, ?2 the search
// pattern, ?3 whether the archived ones.
constexpr std::string_view LISTED =
    "c.business_id = ?1 AND "
    "(CASE WHEN ?3 THEN c.archived_at IS NOT NULL ELSE c.archived_at IS NULL END) AND "
    "(IFNULL(c.name, '') LIKE ?2 OR IFNULL(c.company, '') LIKE ?2 OR "
    "IFNULL(c.email, '') LIKE ?2 OR IFNULL(c.phone, '') LIKE ?2)";

// The open balance of the customer `c` in each currency, as a JSON array of
// {balance, currency} objects in no set order; quotes and credit notes, which
// count 0, are not read. Summed per customer, where its own index holds every
// term.
GroupedSums balance_pairs() {
    static constexpr std::string_view keys[] = {"d.currency"};
    static constexpr std::string_view terms[] = {OPEN_INVOICE_BALANCE};
    // The rows text refers to c.id, so these queries work only inside one that names the customers
    // table c.
    const GroupedSums sums = grouped_sums(
        keys, terms,
        fmt::format("FROM documents d WHERE d.customer_id=c.id AND {}", ISSUED_INVOICES));
    // The order of the members, balance before currency, matters: write_listed_balances compares
    // this text literally, and a swap would send each row down its slow path.
    const auto pairs = [](const std::string& grouped) {
        return fmt::format(
            "(SELECT json_group_array(json_object('balance', s0, 'currency', k0)) FROM ({}))",
            grouped);
    };
    return {pairs(sums.one_pass), pairs(sums.checked)};
}

// The listed customers with their count of invoices and the balances given
// as `balance_pairs` (the last column).
std::string list_sql(const std::string& balances) {
    std::string columns;
    for (const std::string_view column : LIST_COLUMNS)
        columns += fmt::format("c.{}, ", column);
    // The columns are the LIST_COLUMNS, then invoice_count, then balances; BALANCES_COLUMN depends
    // on that order. invoice_count takes in drafts and void invoices, which the balances leave
    // out.
    return fmt::format(
        "SELECT {}"
        "(SELECT COUNT(*) FROM documents d WHERE d.customer_id = c.id AND d.kind = 'invoice') "
        "AS invoice_count, {} AS balances FROM customers c WHERE {} "
        "ORDER BY c.name COLLATE NOCASE, c.id",
        columns, balances, LISTED);
}

// Returns -1 for a name not in the list, which the static_assert below turns into a failed build
// instead of a bad column read.
constexpr int column_of(std::string_view name) {
    for (std::size_t i = 0; i < std::size(LIST_COLUMNS); ++i)
        if (LIST_COLUMNS[i] == name)
            return static_cast<int>(i);
    return -1;
}
constexpr int CURRENCY_COLUMN = column_of("currency");
// With 5 list columns at 0 to 4, invoice_count would be 5 and balances 6, hence the size plus one.
constexpr int BALANCES_COLUMN = static_cast<int>(std::size(LIST_COLUMNS)) + 1;
static_assert(CURRENCY_COLUMN >= 0);

using CurrencyBalances = std::vector<std::pair<std::string, nlohmann::json>>;

// Null is not zero: a balance too large to sum stays in the list as null and is not dropped as
// settled.
bool is_zero(const nlohmann::json& amount) {
    return amount.is_number() && amount.get<double>() == 0;
}

// The balances as the list writes them: those that are not 0, the own
// currency's first, then by code; the own currency's 0 when none is left.
void write_balances(std::string& out, const std::string& own, CurrencyBalances balances) {
    // false sorts before true, so the own currency leads. With own USD, the entries CAD, EUR, USD
    // become USD, CAD, EUR.
    std::ranges::stable_sort(balances, [&](const auto& a, const auto& b) {
        return std::pair(a.first != own, a.first) < std::pair(b.first != own, b.first);
    });
    // The own currency gets no exception here: with USD 0 and EUR 300, EUR alone is written. Its 0
    // comes back just when nothing else is left.
    std::erase_if(balances, [](const auto& entry) { return is_zero(entry.second); });
    if (balances.empty())
        balances.emplace_back(own, 0);
    out += '[';
    for (const auto& [currency, balance] : balances) {
        // The loop binds references into the vector, so the address tells the first entry, which
        // takes no comma, from the rest.
        if (&balance != &balances.front().second)
            out += ',';
        out += "{\"balance\":";
        json::append_value(out, balance);
        out += ",\"currency\":";
        json::append_string(out, currency);
        out += '}';
    }
    out += ']';
}

// The objects `balance_pairs` wrote; a member of another type counts as the
// empty text or null.
CurrencyBalances read_balances(std::string_view text) {
    CurrencyBalances balances;
    const auto objects = json::parse(text);
    // A text that is not an array gives no balances, and write_balances then writes the own
    // currency with 0.
    if (!objects || !objects->is_array())
        return balances;
    for (const nlohmann::json& object : *objects) {
        if (!object.is_object())
            continue;
        const auto currency = object.find("currency");
        const auto balance = object.find("balance");
        balances.emplace_back(
            currency != object.end() && currency->is_string() ? currency->get<std::string>()
                                                              : std::string(),
            balance != object.end() && balance->is_number() ? *balance : nlohmann::json(nullptr));
    }
    return balances;
}

// The list's `balances` from the column `balance_pairs` gave. Most customers
// bill in their own currency alone: that one object is already the answer,
// and the text is taken as it is.
void write_listed_balances(std::string& out, const Statement& stmt) {
    const std::string own = stmt.read_text(CURRENCY_COLUMN).value_or(std::string());
    const std::string text = stmt.read_text(BALANCES_COLUMN).value_or(std::string());
    std::string own_only = ",\"currency\":";
    json::append_string(own_only, own);
    own_only += "}]";
    // A start with a balance, an end with the own currency and a single brace mean one object. For
    // own USD, [{"balance":1500,"currency":"USD"}] passes through unparsed, and a 0 there is what
    // write_balances would write as well. A customer without issued invoices has [] and takes the
    // slow path, as does a text where a brace stands inside the currency.
    if (text.starts_with("[{\"balance\":") && text.ends_with(own_only) &&
        std::ranges::count(text, '{') == 1) {
        out += text;
        return;
    }
    write_balances(out, own, read_balances(text));
}

}  // namespace

std::expected<tv_core::json::Written, DbError> list(Connection& conn, std::int64_t business_id,
                                                    const std::optional<std::string>& search,
                                                    bool archived) {
    // The SQL texts are built once, on the first call, and balances has to be initialised before
    // the two that use it.
    static const GroupedSums balances = balance_pairs();
    static const std::string one_pass = list_sql(balances.one_pass);
    static const std::string checked = list_sql(balances.checked);
    const Params params = {business_id, like_pattern(search), archived};
    const DerivedMembers added{{"balances"},
                               [](const Statement& stmt, std::span<std::string> values) {
                                   // One member is named above, so values has one slot to fill.
                                   write_listed_balances(values[0], stmt);
                                   return true;
                               }};
    auto text = query_json_text(conn, one_pass, params, added);
    // The checked query writes the whole list anew and nothing of the failed text is kept. One
    // customer with too large a balance then shows null, and the others keep their sums.
    if (!text && is_integer_overflow(text.error()))
        text = query_json_text(conn, checked, params, added);
    return text;
}

std::expected<tv_core::json::Written, DbError> list_whole(Connection& conn,
                                                          std::int64_t business_id) {
    // Gives the stored columns without invoice counts or balances; with no sums, no second attempt
    // for an overflow is needed.
    return query_json_text(conn,
                           "SELECT * FROM customers WHERE business_id = ?1 AND archived_at IS NULL "
                           "ORDER BY name COLLATE NOCASE, id",
                           {business_id});
}

std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id,
                                          std::int64_t customer_id, bool archived) {
    // The CASE has no ELSE, so a false ?3 gives NULL and brings the customer back. Archiving one
    // that is already archived sets a new time.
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
    // Profiles are counted whatever their state, since each of them still refers to the customer.
    const std::int64_t profiles =
        TV_TRY(query_row(conn, "SELECT COUNT(*) FROM recurring_profiles WHERE customer_id = ?1",
                         {customer_id}, first_int64));
    if (profiles > 0)
        return std::unexpected(DbError::message("This customer is used by a recurring invoice"));
    // Reached once neither a document nor a recurring profile refers to the customer, so no such
    // row is left pointing at a missing one.
    TV_TRY(execute(conn, "DELETE FROM customers WHERE id = ?1 AND business_id = ?2",
                   {customer_id, business_id}));
    return {};
}

}  // namespace tv_db::customers
