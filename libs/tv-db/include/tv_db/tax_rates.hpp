#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tv_db/error.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/shared_connection.hpp"

namespace tv_db {

// A tax rate as entered; the rate is the percentage as typed ("19", "7.5").
struct TaxInput {
    std::string name;
    std::string rate;
    bool compound = false;
    bool is_default = false;
};

// The business's rates in list order (sort, then id).
[[nodiscard]] std::expected<JsonRows, DbError> list_tax_rates(const SharedConnection& db,
                                                              std::int64_t business_id,
                                                              bool include_archived);

// Adds a rate after every existing one; a default rate takes the flag from the others.
[[nodiscard]] std::expected<std::int64_t, DbError> insert_tax_rate(const SharedConnection& db,
                                                                   std::int64_t business_id,
                                                                   const TaxInput& input);

// Changes name, rate and flags; an id of no rate of the business changes nothing.
[[nodiscard]] std::expected<void, DbError> update_tax_rate(const SharedConnection& db,
                                                           std::int64_t business_id,
                                                           std::int64_t rate_id,
                                                           const TaxInput& input);

// The same two writes on a connection the caller has locked, so that clearing
// the other defaults and the write can share the caller's transaction.
[[nodiscard]] std::expected<std::int64_t, DbError> insert_tax_rate(Connection& conn,
                                                                   std::int64_t business_id,
                                                                   const TaxInput& input);
[[nodiscard]] std::expected<void, DbError> update_tax_rate(Connection& conn,
                                                           std::int64_t business_id,
                                                           std::int64_t rate_id,
                                                           const TaxInput& input);

}  // namespace tv_db
