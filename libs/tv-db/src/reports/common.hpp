#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// What the reports share: checked sums and readers of statement columns.
namespace tv_db::reports::detail {

// True for every invoice whose balance adds something to a sum: the condition
// of idx_documents_open_balances, so that statements carrying it read that
// small index. Balances of integer 0 are the only ones it leaves out.
inline constexpr std::string_view NONZERO_BALANCE =
    "(d.total-d.paid_total-d.credited_total <> 0 OR "
    "typeof(d.total-d.paid_total-d.credited_total) <> 'integer')";

// sign × a, checked as tv_core::money::add and sub are ("Amount is too large").
[[nodiscard]] std::expected<std::int64_t, DbError> times_sign(int sign, std::int64_t a);

// Adds `amount` to `sum` in place, checked.
[[nodiscard]] std::expected<void, DbError> accumulate(std::int64_t& sum, std::int64_t amount);

// Every row as (column 0 read as TEXT, column 1 read as INTEGER); the first
// row that cannot be read so ends the reading with its error.
[[nodiscard]] std::expected<std::vector<std::pair<std::string, std::int64_t>>, DbError>
text_amount_rows(Connection& conn, std::string_view sql, const Params& params);

// Column values as a row object would hold them, for reports that read the
// statement directly: text that is not TEXT is the empty text, an integer
// that is not INTEGER is 0.
[[nodiscard]] std::string text_or_empty(const Statement& stmt, int col);
[[nodiscard]] std::int64_t integer_or_zero(const Statement& stmt, int col);

}  // namespace tv_db::reports::detail
