/*
 * Arithmetic that reports overflow as an error, and column readers that either pass on a failed
 * read or replace it with a default.
 */
#include "reports/common.hpp"

#include "tv_core/money.hpp"
#include "tv_core/try.hpp"

namespace tv_db::reports::detail {

std::expected<std::int64_t, DbError> times_sign(int sign, std::int64_t a) {
    // A sign of 0 counts as positive.
    if (sign >= 0)
        return a;
    // Negating through a checked subtraction catches the lowest 64-bit value, which has no
    // positive counterpart.
    return TV_TRY(tv_core::money::sub(0, a));
}

std::expected<void, DbError> accumulate(std::int64_t& sum, std::int64_t amount) {
    // On overflow TV_TRY returns before the assignment, so sum keeps its previous value.
    sum = TV_TRY(tv_core::money::add(sum, amount));
    return {};
}

std::expected<std::vector<std::pair<std::string, std::int64_t>>, DbError> text_amount_rows(
    Connection& conn, std::string_view sql, const Params& params) {
    auto stmt = TV_TRY(conn.cached(sql));
    TV_TRY(stmt->bind(params));
    std::vector<std::pair<std::string, std::int64_t>> rows;
    while (TV_TRY(stmt->step()))
        rows.emplace_back(TV_TRY(stmt->read_text(0)), TV_TRY(stmt->read_int64(1)));
    return rows;
}

std::string text_or_empty(const Statement& stmt, int col) {
    auto text = stmt.read_text(col);
    return text ? std::move(*text) : std::string();
}

std::int64_t integer_or_zero(const Statement& stmt, int col) {
    return stmt.read_int64(col).value_or(0);
}

}  // namespace tv_db::reports::detail
