#include "tv_db/schema.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db {

const char* const SCHEMA_SQL = R"sql(
CREATE TABLE app_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE businesses (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    legal_name TEXT,
    email TEXT,
    phone TEXT,
    website TEXT,
    address_line1 TEXT,
    address_line2 TEXT,
    city TEXT,
    region TEXT,
    postal_code TEXT,
    country TEXT,
    tax_id_label TEXT,
    tax_id TEXT,
    extra_ids TEXT NOT NULL DEFAULT '[]',
    currency TEXT NOT NULL DEFAULT 'USD',
    locale TEXT NOT NULL DEFAULT 'en-US',
    date_format TEXT NOT NULL DEFAULT 'MMM D, YYYY',
    payment_terms_days INTEGER NOT NULL DEFAULT 30,
    quote_validity_days INTEGER NOT NULL DEFAULT 30,
    price_mode TEXT NOT NULL DEFAULT 'exclusive',
    tax_rounding TEXT NOT NULL DEFAULT 'per_line',
    logo_path TEXT,
    payment_details TEXT,
    default_notes TEXT,
    default_terms TEXT,
    default_footer TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    archived_at TEXT
);

CREATE TABLE settings (
    business_id INTEGER NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (business_id, key)
);

CREATE TABLE tax_rates (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    rate TEXT NOT NULL,
    compound INTEGER NOT NULL DEFAULT 0,
    is_default INTEGER NOT NULL DEFAULT 0,
    sort INTEGER NOT NULL DEFAULT 0,
    archived_at TEXT
);

CREATE TABLE customers (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    company TEXT,
    email TEXT,
    cc_emails TEXT,
    phone TEXT,
    website TEXT,
    tax_id TEXT,
    billing_line1 TEXT,
    billing_line2 TEXT,
    billing_city TEXT,
    billing_region TEXT,
    billing_postal_code TEXT,
    billing_country TEXT,
    shipping_line1 TEXT,
    shipping_line2 TEXT,
    shipping_city TEXT,
    shipping_region TEXT,
    shipping_postal_code TEXT,
    shipping_country TEXT,
    currency TEXT NOT NULL DEFAULT 'USD',
    language TEXT NOT NULL DEFAULT 'en',
    payment_terms_days INTEGER,
    tax_exempt INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    archived_at TEXT
);
CREATE INDEX idx_customers_business ON customers(business_id, archived_at);

CREATE TABLE items (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT,
    sku TEXT,
    unit TEXT,
    unit_price TEXT NOT NULL DEFAULT '0',
    tax_ids TEXT NOT NULL DEFAULT '[]',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    archived_at TEXT
);

CREATE TABLE number_sequences (
    business_id INTEGER NOT NULL,
    kind TEXT NOT NULL,
    next_value INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (business_id, kind)
);

CREATE TABLE documents (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('invoice','quote','credit_note')),
    number TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft',
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    issue_date TEXT NOT NULL,
    due_date TEXT,
    valid_until TEXT,
    reference TEXT,
    currency TEXT NOT NULL,
    price_mode TEXT NOT NULL DEFAULT 'exclusive',
    tax_rounding TEXT NOT NULL DEFAULT 'per_line',
    tax_exempt INTEGER NOT NULL DEFAULT 0,
    reverse_charge INTEGER NOT NULL DEFAULT 0,
    discount_kind TEXT,
    discount_value TEXT,
    notes TEXT,
    terms TEXT,
    footer TEXT,
    theme TEXT,
    language TEXT NOT NULL DEFAULT 'en',
    taxes_json TEXT NOT NULL DEFAULT '[]',
    breakdown_json TEXT NOT NULL DEFAULT '[]',
    subtotal INTEGER NOT NULL DEFAULT 0,
    discount_total INTEGER NOT NULL DEFAULT 0,
    tax_total INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL DEFAULT 0,
    paid_total INTEGER NOT NULL DEFAULT 0,
    credited_total INTEGER NOT NULL DEFAULT 0,
    converted_from_id INTEGER,
    converted_to_id INTEGER,
    credit_for_id INTEGER,
    recurring_profile_id INTEGER,
    sent_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (business_id, kind, number)
);
CREATE INDEX idx_documents_customer ON documents(customer_id);
CREATE INDEX idx_documents_business_kind ON documents(business_id, kind, issue_date);

CREATE TABLE document_lines (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    item_id INTEGER,
    name TEXT NOT NULL DEFAULT '',
    description TEXT,
    quantity TEXT NOT NULL DEFAULT '1',
    unit TEXT,
    unit_price TEXT NOT NULL DEFAULT '0',
    discount_kind TEXT,
    discount_value TEXT,
    tax_ids TEXT NOT NULL DEFAULT '[]',
    amount INTEGER NOT NULL DEFAULT 0,
    tax_total INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_lines_document ON document_lines(document_id);

CREATE TABLE payments (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    amount INTEGER NOT NULL,
    method TEXT,
    reference TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX idx_payments_document ON payments(document_id);

CREATE TABLE credit_applications (
    id INTEGER PRIMARY KEY,
    credit_note_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    invoice_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    date TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE recurring_profiles (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    name TEXT NOT NULL,
    frequency TEXT NOT NULL,
    interval INTEGER NOT NULL DEFAULT 1,
    start_date TEXT NOT NULL,
    end_date TEXT,
    max_count INTEGER,
    next_index INTEGER NOT NULL DEFAULT 0,
    due_days INTEGER NOT NULL DEFAULT 30,
    auto_send INTEGER NOT NULL DEFAULT 0,
    mark_sent INTEGER NOT NULL DEFAULT 1,
    active INTEGER NOT NULL DEFAULT 1,
    template TEXT NOT NULL,
    last_run_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE recurring_runs (
    id INTEGER PRIMARY KEY,
    profile_id INTEGER NOT NULL REFERENCES recurring_profiles(id) ON DELETE CASCADE,
    occurrence_index INTEGER NOT NULL,
    occurrence_date TEXT NOT NULL,
    document_id INTEGER,
    emailed INTEGER NOT NULL DEFAULT 0,
    error TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (profile_id, occurrence_date)
);

CREATE TABLE expense_categories (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL
);

CREATE TABLE expenses (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    category_id INTEGER REFERENCES expense_categories(id) ON DELETE SET NULL,
    vendor TEXT,
    description TEXT,
    amount INTEGER NOT NULL,
    tax_amount INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL,
    payment_method TEXT,
    reference TEXT,
    customer_id INTEGER REFERENCES customers(id) ON DELETE SET NULL,
    receipt_path TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE email_log (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL,
    document_id INTEGER,
    customer_id INTEGER,
    kind TEXT NOT NULL,
    to_addr TEXT NOT NULL,
    subject TEXT NOT NULL,
    status TEXT NOT NULL,
    error TEXT,
    sent_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE activity_log (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL,
    entity TEXT NOT NULL,
    entity_id INTEGER,
    action TEXT NOT NULL,
    detail TEXT,
    at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX idx_activity_entity ON activity_log(entity, entity_id);
)sql";

// Each leads with what the statements bind and then holds every column they
// read, so no table row is visited. The condition of the open balances is
// the one the reports' statements carry (NONZERO_BALANCE): SQLite uses a
// partial index only for a statement that repeats its condition.
const char* const INDEXES_SQL = R"sql(
CREATE INDEX IF NOT EXISTS idx_documents_issue_totals ON documents(business_id, kind, issue_date,
    currency, status, customer_id, due_date, total, paid_total, credited_total, tax_total);
CREATE INDEX IF NOT EXISTS idx_documents_open_balances ON documents(business_id, kind, currency,
    due_date, status, customer_id, total, paid_total, credited_total)
    WHERE kind='invoice' AND (total-paid_total-credited_total <> 0 OR
    typeof(total-paid_total-credited_total) <> 'integer');
CREATE INDEX IF NOT EXISTS idx_documents_business_status ON documents(business_id, status, kind,
    valid_until);
CREATE INDEX IF NOT EXISTS idx_documents_business_currency ON documents(business_id, currency);
CREATE INDEX IF NOT EXISTS idx_documents_currency ON documents(id, currency);
DROP INDEX IF EXISTS idx_documents_customer_totals;
CREATE INDEX IF NOT EXISTS idx_documents_customer_currency_totals ON documents(customer_id, kind,
    currency, status, total, paid_total, credited_total);
DROP INDEX IF EXISTS idx_lines_sales;
CREATE INDEX IF NOT EXISTS idx_lines_sales_net ON document_lines(document_id, name, quantity, total,
    tax_total);
CREATE INDEX IF NOT EXISTS idx_payments_business_date ON payments(business_id, date, document_id,
    amount);
CREATE INDEX IF NOT EXISTS idx_expenses_business_date ON expenses(business_id, date, currency,
    amount, tax_amount, category_id);
)sql";

std::expected<Connection, DbError> open_program_database(const std::filesystem::path& path) {
    auto conn = TV_TRY(Connection::open(path.string()));
    TV_TRY(conn.execute_batch(std::string(CONNECTION_PRAGMAS)));
    TV_TRY(migrate(conn));
    TV_TRY(ensure_indexes(conn));
    return conn;
}

std::expected<void, DbError> ensure_indexes(Connection& conn) {
    return conn.execute_batch(INDEXES_SQL);
}

std::expected<void, DbError> migrate(Connection& conn) {
    const std::int64_t version = TV_TRY(query_row(conn, "PRAGMA user_version", {}, first_int64));
    if (version > 0)
        return {};
    const std::string batch =
        fmt::format("BEGIN; {}\nPRAGMA user_version = {}; COMMIT;", SCHEMA_SQL, SCHEMA_VERSION);
    if (auto applied = conn.execute_batch(batch); !applied) {
        // The batch stopped after its BEGIN; without this the connection would
        // stay inside that transaction and never commit a later write.
        rollback_if_open(conn);
        return applied;
    }
    return {};
}

std::expected<std::vector<SchemaColumn>, DbError> schema_columns() {
    Connection scratch = TV_TRY(Connection::open(":memory:"));
    TV_TRY(migrate(scratch));
    auto read =
        TV_TRY(scratch.prepare("SELECT m.name, p.name, p.type, p.\"notnull\", p.pk "
                               "FROM sqlite_master m, pragma_table_info(m.name) p "
                               "WHERE m.type = 'table' ORDER BY m.name, p.cid"));
    std::vector<SchemaColumn> columns;
    while (TV_TRY(read.step()))
        columns.push_back({TV_TRY(read.read_text(0)), TV_TRY(read.read_text(1)),
                           TV_TRY(read.read_text(2)), TV_TRY(read.read_int64(3)) != 0,
                           TV_TRY(read.read_int64(4)) != 0});
    return columns;
}

namespace {

// A busy copy step has already waited for the busy timeout; a few more tries,
// bounded in time, cover a reader that is just finishing.
constexpr auto RESTORE_BUSY_BUDGET = std::chrono::seconds(5);

DbError not_a_backup() {
    return DbError::message("This file is not a Tallyvane backup");
}

DbError made_by_newer_version() {
    return DbError::message(
        "Backup archive error: the backup was made by a newer version of Tallyvane");
}

std::expected<Connection, DbError> open_backup_file(const std::filesystem::path& path) {
    std::error_code ec;
    // Read-only opening cannot create a missing file, which the ordinary mode
    // would have opened as an empty database: it is no backup either way.
    if (!std::filesystem::exists(path, ec)) {
        return std::unexpected(not_a_backup());
    }
    return Connection::open_read_only(path);
}

std::expected<void, DbError> check_backup_file(const std::filesystem::path& path) {
    Connection file = TV_TRY(open_backup_file(path));
    const std::string integrity = TV_TRY(query_row(file, "PRAGMA integrity_check", {}, first_text));
    if (integrity != "ok") {
        return std::unexpected(DbError::message("Backup file failed integrity check"));
    }
    // A later schema may have renamed or moved anything, so its version is
    // what the user is told about, whatever its tables look like here.
    const std::int64_t version = TV_TRY(query_row(file, "PRAGMA user_version", {}, first_int64));
    if (version > SCHEMA_VERSION)
        return std::unexpected(made_by_newer_version());
    const std::int64_t tables = TV_TRY(query_row(
        file, "SELECT count(*) FROM sqlite_master WHERE name='businesses'", {}, first_int64));
    if (tables == 0)
        return std::unexpected(not_a_backup());
    // The live database is UTF-8, and pages of another encoding cannot be
    // copied into it.
    if (TV_TRY(query_row(file, "PRAGMA encoding", {}, first_text)) != "UTF-8")
        return std::unexpected(not_a_backup());
    return {};
}

// SQLite's own objects (sqlite_sequence, sqlite_stat1, automatic indexes) follow
// from the others or only guide queries.
constexpr const char* NOT_INTERNAL = "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

// Each table by name with its columns in order: name, declared type, NOT NULL,
// default and key position, one line per column; then its foreign keys.
using TableShapes = std::map<std::string, std::string>;

// A statement's text as SQLite keeps it, in one spelling: comments dropped,
// each run of spaces one space and none beside punctuation, and letters
// outside quotes in lower case. Two tables of the same text take the same
// rows: columns, types, defaults, CHECK and UNIQUE constraints and keys alike.
std::string statement_shape(std::string_view sql) {
    std::string out;
    bool space = false;
    const auto punctuation = [](char c) {
        return std::string_view("(),;=<>+-*/%|").find(c) != std::string_view::npos;
    };
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = std::min(sql.find('\n', i), sql.size());
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? sql.size() : close + 1;
            space = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            space = true;
            continue;
        }
        if (space && !out.empty() && !punctuation(out.back()) && !punctuation(c))
            out += ' ';
        space = false;
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::size_t end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == close) {
                    // A doubled quote stands for one inside the text.
                    if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out.append(sql.substr(i, std::min(end, sql.size() - 1) - i + 1));
            i = end;
            continue;
        }
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

std::expected<TableShapes, DbError> table_shapes(Connection& conn) {
    TableShapes shapes;
    auto tables = TV_TRY(conn.prepare(
        fmt::format("SELECT name, ifnull(sql, '') FROM sqlite_master WHERE type='table' AND {}",
                    NOT_INTERNAL)));
    while (TV_TRY(tables.step()))
        shapes.emplace(TV_TRY(tables.read_text(0)),
                       "sql " + statement_shape(TV_TRY(tables.read_text(1))) + "\n");
    for (auto& [table, shape] : shapes) {
        auto columns =
            TV_TRY(conn.prepare("SELECT name, type, \"notnull\", ifnull(dflt_value, ''), pk "
                                "FROM pragma_table_info(?1) ORDER BY cid"));
        TV_TRY(columns.bind({table}));
        while (TV_TRY(columns.step()))
            shape += fmt::format("{}|{}|{}|{}|{}\n", TV_TRY(columns.read_text(0)),
                                 TV_TRY(columns.read_text(1)), TV_TRY(columns.read_int64(2)),
                                 TV_TRY(columns.read_text(3)), TV_TRY(columns.read_int64(4)));
        // A key that cascades would delete or change rows the schema keeps.
        auto keys = TV_TRY(
            conn.prepare("SELECT \"table\", \"from\", ifnull(\"to\", ''), on_update, on_delete "
                         "FROM pragma_foreign_key_list(?1) ORDER BY id, seq"));
        TV_TRY(keys.bind({table}));
        while (TV_TRY(keys.step()))
            shape += fmt::format("key {}|{}|{}|{}|{}\n", TV_TRY(keys.read_text(0)),
                                 TV_TRY(keys.read_text(1)), TV_TRY(keys.read_text(2)),
                                 TV_TRY(keys.read_text(3)), TV_TRY(keys.read_text(4)));
    }
    return shapes;
}

// An index, trigger or view: its kind, its table and, for an index, whether
// it is unique with its columns and condition; for a trigger or a view its
// text.
struct ObjectShape {
    std::string type;
    std::string table;
    std::string detail;
    friend bool operator==(const ObjectShape&, const ObjectShape&) = default;
};
using ObjectShapes = std::map<std::string, ObjectShape>;

std::expected<ObjectShapes, DbError> object_shapes(Connection& conn) {
    ObjectShapes shapes;
    auto objects = TV_TRY(
        conn.prepare(fmt::format("SELECT m.name, m.type, m.tbl_name, CASE WHEN m.type = 'index' "
                                 "THEN (SELECT CAST(ifnull(max(l.\"unique\"), 0) AS TEXT) FROM "
                                 "pragma_index_list(m.tbl_name) l "
                                 "WHERE l.name = m.name) ELSE ifnull(m.sql, '') END, "
                                 "ifnull(m.sql, '') "
                                 "FROM sqlite_master m WHERE m.type <> 'table' AND m.{}",
                                 NOT_INTERNAL)));
    while (TV_TRY(objects.step())) {
        ObjectShape shape{TV_TRY(objects.read_text(1)), TV_TRY(objects.read_text(2)),
                          TV_TRY(objects.read_text(3))};
        const std::string sql = statement_shape(TV_TRY(objects.read_text(4)));
        if (shape.type != "index") {
            shape.detail = statement_shape(shape.detail);
        } else {
            // A unique index refuses rows by its columns, their order and
            // collation and its condition, all in its text from the columns on.
            const std::size_t columns = sql.find('(');
            shape.detail += "|" + (columns == std::string::npos ? sql : sql.substr(columns));
        }
        shapes.emplace(TV_TRY(objects.read_text(0)), std::move(shape));
    }
    return shapes;
}

// The indexes, triggers and views of the current schema with its indexes.
std::expected<ObjectShapes, DbError> schema_objects() {
    Connection scratch = TV_TRY(Connection::open(":memory:"));
    TV_TRY(migrate(scratch));
    TV_TRY(ensure_indexes(scratch));
    return object_shapes(scratch);
}

// A trigger or a view runs with every later write or read of the books, and a
// unique index refuses rows: the file may hold none but the schema's. Any
// other index only answers queries; one an earlier release made, or made
// otherwise, is dropped, and the schema's own are made again.
std::expected<void, DbError> require_only_schema_objects(Connection& file) {
    static const auto required = schema_objects();
    if (!required)
        return std::unexpected(required.error());
    for (int pass = 0; pass < 2; ++pass) {
        bool dropped = false;
        for (const auto& [name, shape] : TV_TRY(object_shapes(file))) {
            const auto found = required->find(name);
            if (found != required->end() && found->second == shape)
                continue;
            const bool plain_index =
                shape.type == "index" && shape.detail.starts_with("0|") &&
                (found == required->end() || found->second.detail.starts_with("0|"));
            if (!plain_index || pass > 0)
                return std::unexpected(not_a_backup());
            TV_TRY(execute(file, fmt::format("DROP INDEX \"{}\"", name), {}));
            dropped = true;
        }
        if (!dropped)
            break;
        TV_TRY(ensure_indexes(file));
    }
    // Each of the schema's own is there as the schema makes it.
    const ObjectShapes present = TV_TRY(object_shapes(file));
    for (const auto& [name, shape] : *required) {
        const auto found = present.find(name);
        if (found == present.end() || found->second != shape)
            return std::unexpected(not_a_backup());
    }
    return {};
}

// The tables a database of the current schema holds, taken from the schema itself.
std::expected<TableShapes, DbError> schema_shapes() {
    Connection scratch = TV_TRY(Connection::open(":memory:"));
    TV_TRY(migrate(scratch));
    return table_shapes(scratch);
}

// A file that passed the checks may still be some other program's database
// with a table of that name, or ours with a column renamed: brought to the
// current schema, every table of it must be there with exactly its columns
// before the file may replace the live data. Its indexes are added here too,
// so nothing is left to do, and nothing can fail, once the copy is made.
std::expected<void, DbError> require_full_schema(const std::filesystem::path& path) {
    static const auto required = schema_shapes();
    if (!required)
        return std::unexpected(required.error());
    Connection file = TV_TRY(Connection::open(path.string()));
    if (!migrate(file))
        return std::unexpected(not_a_backup());
    const TableShapes present = TV_TRY(table_shapes(file));
    for (const auto& [table, shape] : *required) {
        const auto found = present.find(table);
        if (found == present.end() || found->second != shape)
            return std::unexpected(not_a_backup());
    }
    for (const auto& [table, shape] : present)
        if (!required->contains(table))
            return std::unexpected(not_a_backup());
    // Rows that break the schema's keys (a payment of no document) would make
    // later saves and deletes fail.
    auto broken = TV_TRY(file.prepare("PRAGMA foreign_key_check"));
    if (TV_TRY(broken.step()))
        return std::unexpected(not_a_backup());
    if (!ensure_indexes(file))
        return std::unexpected(not_a_backup());
    return require_only_schema_objects(file);
}

std::expected<void, DbError> copy_database(Connection& source, Connection& live) {
    sqlite3_backup* backup = sqlite3_backup_init(live.raw(), "main", source.raw(), "main");
    if (backup == nullptr)
        return std::unexpected(live.last_error());
    const auto deadline = std::chrono::steady_clock::now() + RESTORE_BUSY_BUDGET;
    int rc = SQLITE_OK;
    while (true) {
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_OK)
            continue;
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() < deadline) {
            continue;
        }
        break;
    }
    // Finishing an incomplete copy rolls the destination back to what it was.
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return {};
    if (sqlite3_extended_errcode(live.raw()) == rc)
        return std::unexpected(live.last_error());
    return std::unexpected(DbError::sqlite(rc, sqlite3_errstr(rc)));
}

}  // namespace

std::expected<void, DbError> prepare_backup_file(const std::filesystem::path& path) {
    TV_TRY(check_backup_file(path));
    return require_full_schema(path);
}

std::expected<void, DbError> fold_log(Connection& conn) {
    return conn.execute_batch("PRAGMA wal_checkpoint(TRUNCATE);");
}

std::expected<void, DbError> copy_over_live(const SharedConnection& db,
                                            const std::filesystem::path& path,
                                            const BeforeCopy& before_copy) {
    auto live = db.lock();
    Connection source = TV_TRY(Connection::open(path.string()));
    // The online backup cannot change the page size of a database in WAL mode,
    // so the private copy takes the live one's before a page is copied.
    const std::int64_t page_size = TV_TRY(query_row(*live, "PRAGMA page_size", {}, first_int64));
    if (TV_TRY(query_row(source, "PRAGMA page_size", {}, first_int64)) != page_size)
        TV_TRY(source.execute_batch(fmt::format(
            "PRAGMA journal_mode = DELETE; PRAGMA page_size = {}; VACUUM;", page_size)));
    if (before_copy)
        TV_TRY(before_copy(*live, source));
    // Every commit of the copy reaches the disk before the call returns: the
    // caller builds on it (a restore swaps the files only after it).
    TV_TRY(live->execute_batch("PRAGMA synchronous = FULL;"));
    auto copied = copy_database(source, *live);
    tv_core::ignore_result(live->execute_batch("PRAGMA synchronous = NORMAL;"));
    TV_TRY(std::move(copied));
    // Gives the log's copy of every page back to the disk.
    tv_core::ignore_result(fold_log(*live));
    return {};
}

std::expected<void, DbError> restore_from_file(const SharedConnection& db,
                                               const std::filesystem::path& path) {
    TV_TRY(prepare_backup_file(path));
    return copy_over_live(db, path, {});
}

namespace {
constexpr std::string_view RESTORE_MARK_KEY = "restore_mark";
}

std::expected<void, DbError> set_restore_mark(Connection& conn, std::string_view mark) {
    TV_TRY(execute(conn, "INSERT OR REPLACE INTO app_meta (key, value) VALUES (?1, ?2)",
                   {std::string(RESTORE_MARK_KEY), std::string(mark)}));
    return {};
}

std::expected<std::optional<std::string>, DbError> restore_mark(Connection& conn) {
    return query_optional_row(conn, "SELECT value FROM app_meta WHERE key = ?1",
                              {std::string(RESTORE_MARK_KEY)}, first_text);
}

std::expected<void, DbError> clear_restore_mark(Connection& conn) {
    TV_TRY(execute(conn, "DELETE FROM app_meta WHERE key = ?1", {std::string(RESTORE_MARK_KEY)}));
    return {};
}

std::expected<void, DbError> vacuum_into(Connection& conn, const std::filesystem::path& path) {
    TV_TRY(execute(conn, "VACUUM INTO ?1", {path.string()}));
    return {};
}

std::expected<std::vector<std::string>, DbError> stored_file_paths(Connection& conn) {
    auto read = TV_TRY(conn.prepare(
        "SELECT logo_path FROM businesses WHERE ifnull(logo_path, '') <> '' UNION "
        "SELECT receipt_path FROM expenses WHERE ifnull(receipt_path, '') <> '' ORDER BY 1"));
    std::vector<std::string> paths;
    while (TV_TRY(read.step()))
        paths.push_back(TV_TRY(read.read_text(0)));
    return paths;
}

}  // namespace tv_db
