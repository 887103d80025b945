// Customer import: a JSON text as the `rows` argument, read by the command's
// reader, classified and committed against a business that already has
// customers (one archived, one without e-mail).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "tv_app/commands/core/records.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/shared_connection.hpp"

namespace {

namespace customers = tv_db::customers;

constexpr std::int64_t BUSINESS = 1;

// Unwraps a result the harness itself depends on. A failure here aborts as "setup", which tells it
// apart from a broken property of the import.
template <class T>
T must(std::expected<T, tv_db::DbError> result) {
    if (!result)
        fuzz_fail(__FILE__, __LINE__, "setup", result.error().text());
    return std::move(*result);
}

// Needed beside the template because a void result holds no value to move out.
void must(std::expected<void, tv_db::DbError> result) {
    if (!result)
        fuzz_fail(__FILE__, __LINE__, "setup", result.error().text());
}

tv_db::SharedConnection& database() {
    // Built once and kept in memory for the whole process, so an input pays only for reset() and
    // not for the migration. SQLite sets foreign key enforcement per connection, so it is switched
    // on here.
    static tv_db::SharedConnection db = [] {
        auto conn = must(tv_db::Connection::open(":memory:"));
        must(conn.execute_batch("PRAGMA foreign_keys = ON;"));
        must(tv_db::migrate(conn));
        must(conn.execute_batch(
            "INSERT INTO businesses (id, name, currency, locale) VALUES (1, 'Shop', 'EUR', "
            "'en-IE');"
            "INSERT INTO customers (business_id, name, email, currency) VALUES "
            "(1, 'Ann', 'ann@example.com', 'EUR'), (1, 'Bob', NULL, 'EUR'), "
            "(1, 'Ça Va', 'ÇA@EXAMPLE.COM', 'EUR');"
            "UPDATE customers SET archived_at=datetime('now') WHERE name='Bob';"));
        return tv_db::SharedConnection(std::move(conn));
    }();
    return db;
}

std::int64_t customer_count() {
    auto conn = database().lock();
    return must(tv_db::query_row(*conn, "SELECT COUNT(*) FROM customers", {}, tv_db::first_int64));
}

// Relies on the three fixture customers holding ids 1 to 3: whatever an earlier input imported has
// a higher id and is removed.
void reset() {
    auto conn = database().lock();
    must(conn->execute_batch("DELETE FROM customers WHERE id > 3; DELETE FROM activity_log;"));
}

// The comparison adds 1 for a match and 0 otherwise.
std::int64_t count_status(const std::vector<customers::ImportPreviewRow>& rows,
                          std::string_view status) {
    std::int64_t n = 0;
    for (const auto& row : rows)
        n += row.status == status;
    return n;
}

// Each input row must have one preview row, in the same order and numbered from 0. The status
// decides which other fields may be set: existing_id belongs to "duplicate" alone, and "new"
// carries no message.
void check_preview(const std::vector<customers::ImportPreviewRow>& preview, std::size_t rows) {
    FUZZ_CHECK(preview.size() == rows, std::to_string(preview.size()));
    for (std::size_t i = 0; i < preview.size(); ++i) {
        const auto& row = preview[i];
        FUZZ_CHECK(row.row == static_cast<std::int64_t>(i), row.status);
        if (row.status == "new") {
            FUZZ_CHECK(!row.message && !row.existing_id, row.status);
        } else if (row.status == "duplicate") {
            FUZZ_CHECK(
                row.existing_id && row.message == "Already in Tallyvane — will be left as is",
                row.status);
        } else if (row.status == "duplicate_in_file") {
            FUZZ_CHECK(!row.existing_id && row.message == "Appears earlier in this file",
                       row.status);
        } else {
            // Also catches an unknown status, since anything that reaches this branch must be
            // "invalid".
            FUZZ_CHECK(
                row.status == "invalid" && row.message && !row.message->empty() && !row.existing_id,
                row.status);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // With exceptions turned off, malformed JSON comes back as a discarded value. That and rows
    // the reader refuses are ordinary outcomes, not failures.
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return 0;
    auto rows = commands::core::read_customer_rows(value);
    if (!rows)
        return 0;

    reset();
    auto preview = database().run(customers::preview_import, BUSINESS, *rows);
    // FUZZ_CHECK evaluates its detail only when the condition is false, so error() is not touched
    // on success.
    FUZZ_CHECK(preview.has_value(), preview.error().text());
    check_preview(*preview, rows->size());

    const std::int64_t before = customer_count();
    auto result = database().run(customers::import, BUSINESS, *rows);
    FUZZ_CHECK(result.has_value(), result.error().text());
    // The preview has to predict the import. Of five rows with two "new", the import must report 2
    // imported and 3 skipped, and the table must grow from 3 customers to 5.
    const std::int64_t fresh = count_status(*preview, "new");
    FUZZ_CHECK(result->imported == fresh, std::to_string(result->imported));
    FUZZ_CHECK(result->skipped == static_cast<std::int64_t>(rows->size()) - fresh,
               std::to_string(result->skipped));
    FUZZ_CHECK(customer_count() == before + fresh, std::to_string(customer_count()));

    // Importing the same file again brings nobody in twice.
    auto again = database().run(customers::preview_import, BUSINESS, *rows);
    FUZZ_CHECK(again.has_value(), again.error().text());
    FUZZ_CHECK(count_status(*again, "new") == 0, std::string(text));
    // Validity must not depend on what is stored, so this count stays the same. How the other rows
    // divide between the two duplicate statuses is left open.
    FUZZ_CHECK(count_status(*again, "invalid") == count_status(*preview, "invalid"),
               std::string(text));
    return 0;
}
