#include "tv_db/tax_rates.hpp"

#include "tv_core/decimal.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/text.hpp"

namespace tv_db {

namespace {

struct CheckedTax {
    std::string name;
    std::string rate;
};

std::expected<CheckedTax, DbError> check(const TaxInput& input) {
    CheckedTax tax{std::string(trim(input.name)), std::string(trim(input.rate))};
    if (tax.name.empty())
        return std::unexpected(DbError::message("Tax name is required"));
    const auto rate = tv_core::money::parse_decimal(tax.rate);
    if (!rate || *rate <= tv_core::Decimal::from_i64(-100) ||
        *rate > tv_core::Decimal::from_i64(100)) {
        return std::unexpected(DbError::message("Tax rate must be a number between -100 and 100"));
    }
    return tax;
}

std::expected<void, DbError> clear_defaults(Connection& conn, std::int64_t business_id) {
    TV_TRY(execute(conn, "UPDATE tax_rates SET is_default=0 WHERE business_id=?1", {business_id}));
    return {};
}

}  // namespace

std::expected<JsonRows, DbError> list_tax_rates(const SharedConnection& db,
                                                std::int64_t business_id, bool include_archived) {
    auto conn = db.lock();
    return query_json_by_id(*conn,
                            include_archived
                                ? "SELECT * FROM tax_rates WHERE business_id=?1 ORDER BY sort, id"
                                : "SELECT * FROM tax_rates WHERE business_id=?1 AND archived_at IS "
                                  "NULL ORDER BY sort, id",
                            business_id);
}

namespace {

std::expected<std::int64_t, DbError> write_new(Connection& conn, std::int64_t business_id,
                                               const CheckedTax& tax, const TaxInput& input) {
    if (input.is_default)
        TV_TRY(clear_defaults(conn, business_id));
    TV_TRY(execute(conn,
                   "INSERT INTO tax_rates (business_id, name, rate, compound, is_default, sort) "
                   "VALUES (?1,?2,?3,?4,?5,(SELECT COALESCE(MAX(sort),0)+1 FROM tax_rates WHERE "
                   "business_id=?1))",
                   {business_id, tax.name, tax.rate, input.compound, input.is_default}));
    return conn.last_insert_rowid();
}

std::expected<void, DbError> write_change(Connection& conn, std::int64_t business_id,
                                          std::int64_t rate_id, const CheckedTax& tax,
                                          const TaxInput& input) {
    if (input.is_default)
        TV_TRY(clear_defaults(conn, business_id));
    TV_TRY(execute(conn,
                   "UPDATE tax_rates SET name=?3, rate=?4, compound=?5, is_default=?6 WHERE id=?1 "
                   "AND business_id=?2",
                   {rate_id, business_id, tax.name, tax.rate, input.compound, input.is_default}));
    return {};
}

}  // namespace

// The clearing of the other defaults and the write run under one lock but in
// no transaction: a failed write leaves the defaults cleared.
std::expected<std::int64_t, DbError> insert_tax_rate(const SharedConnection& db,
                                                     std::int64_t business_id,
                                                     const TaxInput& input) {
    const CheckedTax tax = TV_TRY(check(input));
    auto conn = db.lock();
    return write_new(*conn, business_id, tax, input);
}

std::expected<void, DbError> update_tax_rate(const SharedConnection& db, std::int64_t business_id,
                                             std::int64_t rate_id, const TaxInput& input) {
    const CheckedTax tax = TV_TRY(check(input));
    auto conn = db.lock();
    return write_change(*conn, business_id, rate_id, tax, input);
}

std::expected<std::int64_t, DbError> insert_tax_rate(Connection& conn, std::int64_t business_id,
                                                     const TaxInput& input) {
    const CheckedTax tax = TV_TRY(check(input));
    return write_new(conn, business_id, tax, input);
}

std::expected<void, DbError> update_tax_rate(Connection& conn, std::int64_t business_id,
                                             std::int64_t rate_id, const TaxInput& input) {
    const CheckedTax tax = TV_TRY(check(input));
    return write_change(conn, business_id, rate_id, tax, input);
}

}  // namespace tv_db
