/*
 * Validates and stores the tax rates of a business and keeps at most one of them as default when
 * it writes. Both insert and update pass their input through check and clear the old default
 * before they write a new one. They open no transaction themselves; save wraps them in one, so
 * that clearing and writing succeed or fail together.
 */
#include "tv_db/tax_rates.hpp"

#include "tv_core/decimal.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::tax_rates {

namespace json = tv_core::json;

namespace {

struct CheckedTax {
    std::string name;
    std::string rate;
};

// Returns trimmed copies, and these are what gets stored. The name is checked first, so input with
// both a blank name and a bad rate reports the name.
std::expected<CheckedTax, DbError> check(const TaxInput& input) {
    CheckedTax tax{std::string(trim(input.name)), std::string(trim(input.rate))};
    if (tax.name.empty())
        return std::unexpected(DbError::message("Tax name is required"));
    // Only a plain decimal: the rate is stored as typed, and "1e2" or "1_0" is not how the
    // page, the PDFs or a report would read it.
    const auto rate = tv_core::money::parse_decimal(tax.rate);
    // The lower bound is exclusive and the upper one inclusive: "-99.99" and "100" pass, "-100"
    // and "100.01" do not. "1e1" is refused for its letter although 10 lies in the range.
    if (!rate || tax.rate.find_first_not_of("0123456789.+-") != std::string::npos ||
        *rate <= tv_core::Decimal::from_i64(-100) || *rate > tv_core::Decimal::from_i64(100)) {
        return std::unexpected(DbError::message("Tax rate must be a number between -100 and 100"));
    }
    return tax;
}

// Touches every rate of the business, archived ones included. It has to run before the new default
// is written, or it would clear that one too.
std::expected<void, DbError> clear_defaults(Connection& conn, std::int64_t business_id) {
    TV_TRY(execute(conn, "UPDATE tax_rates SET is_default=0 WHERE business_id=?1", {business_id}));
    return {};
}

}  // namespace

json::Result<TaxInput> TaxInput::from_value(const json::Json& value) {
    // Built on the first call and reused by later ones.
    static const json::RecordReader<TaxInput> reader = json::fields_reader<TaxInput>();
    return reader.read(value);
}

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                      bool include_archived) {
    return query_json_by_id(conn,
                            include_archived
                                ? "SELECT * FROM tax_rates WHERE business_id=?1 ORDER BY sort, id"
                                : "SELECT * FROM tax_rates WHERE business_id=?1 AND archived_at IS "
                                  "NULL ORDER BY sort, id",
                            business_id);
}

std::expected<std::int64_t, DbError> insert(Connection& conn, std::int64_t business_id,
                                            const TaxInput& input,
                                            std::optional<std::int64_t> sort) {
    const CheckedTax tax = TV_TRY(check(input));
    if (input.is_default)
        TV_TRY(clear_defaults(conn, business_id));
    // A missing sort becomes the largest sort of the business plus one. Archived rates count:
    // sorts 1 and 5 give 6, and a business without rates starts at 1.
    TV_TRY(execute(conn,
                   "INSERT INTO tax_rates (business_id, name, rate, compound, is_default, sort) "
                   "VALUES (?1,?2,?3,?4,?5,IFNULL(?6,(SELECT COALESCE(MAX(sort),0)+1 FROM "
                   "tax_rates WHERE business_id=?1)))",
                   {business_id, tax.name, tax.rate, input.compound, input.is_default, sort}));
    return conn.last_insert_rowid();
}

// A rate_id that matches no row of this business is not an error here. Callers that need to know
// must look first, as save does.
std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                    std::int64_t rate_id, const TaxInput& input) {
    const CheckedTax tax = TV_TRY(check(input));
    if (input.is_default)
        TV_TRY(clear_defaults(conn, business_id));
    TV_TRY(execute(conn,
                   "UPDATE tax_rates SET name=?3, rate=?4, compound=?5, is_default=?6 WHERE id=?1 "
                   "AND business_id=?2",
                   {rate_id, business_id, tax.name, tax.rate, input.compound, input.is_default}));
    return {};
}

std::expected<std::int64_t, DbError> save(Connection& conn, std::int64_t business_id,
                                          std::optional<std::int64_t> rate_id,
                                          const TaxInput& input) {
    // Each early return below leaves the transaction uncommitted, and its destructor then rolls
    // back, which also restores a default that was already cleared.
    auto tx = TV_TRY(Transaction::begin(conn));
    std::int64_t saved = 0;
    if (!rate_id) {
        TV_TRY(references::require_business(conn, business_id));
        saved = TV_TRY(insert(conn, business_id, input, std::nullopt));
    } else {
        // The lookup includes the business, so another business's rate is reported as not found
        // instead of being silently left unchanged by update.
        const auto found = TV_TRY(
            query_optional_row(conn, "SELECT id FROM tax_rates WHERE id = ?1 AND business_id = ?2",
                               {*rate_id, business_id}, first_int64));
        if (!found)
            return std::unexpected(DbError::not_found());
        TV_TRY(update(conn, business_id, *rate_id, input));
        saved = *rate_id;
    }
    TV_TRY(tx.commit());
    return saved;
}

// The default flag goes in the same statement, so an archived rate is not left as default.
// Archiving again renews the time.
std::expected<void, DbError> archive(Connection& conn, std::int64_t business_id,
                                     std::int64_t rate_id) {
    TV_TRY(execute_found(conn,
                         "UPDATE tax_rates SET archived_at = datetime('now'), is_default = 0 "
                         "WHERE id = ?1 AND business_id = ?2",
                         {rate_id, business_id}));
    return {};
}

}  // namespace tv_db::tax_rates
