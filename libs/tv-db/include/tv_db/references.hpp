#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

// Checks that an id a caller hands in names a record of the business it works
// in: a record of another business must never be written into this one's books.
namespace tv_db::references {

// "Choose a customer" unless the id is a customer of the business.
[[nodiscard]] std::expected<void, DbError> require_customer(Connection& conn,
                                                            std::int64_t business_id,
                                                            std::int64_t customer_id);

// "not found" unless a business has the id: a write for no business would
// leave rows that no business shows, or fail on a database text.
[[nodiscard]] std::expected<void, DbError> require_business(Connection& conn,
                                                            std::int64_t business_id);

// Each tax id that reads as an integer written in decimal ("01" is "1"), the
// form the rates' ids take everywhere; any other text is kept as it is.
[[nodiscard]] std::vector<std::string> decimal_tax_ids(const std::vector<std::string>& ids);

// "Choose a tax rate" unless every id is a rate of the business (archived ones
// too), read by its integer value.
[[nodiscard]] std::expected<void, DbError> require_tax_rates(Connection& conn,
                                                             std::int64_t business_id,
                                                             const std::vector<std::string>& ids);

// "Choose an item" unless the id, when given, is an item of the business
// (archived ones too).
[[nodiscard]] std::expected<void, DbError> require_item(Connection& conn, std::int64_t business_id,
                                                        std::optional<std::int64_t> item_id);

// "Choose a category" unless the id, when given, is a category of the business.
[[nodiscard]] std::expected<void, DbError> require_category(
    Connection& conn, std::int64_t business_id, std::optional<std::int64_t> category_id);

// "not found" unless the id, when given, is an invoice of the business.
[[nodiscard]] std::expected<void, DbError> require_invoice(Connection& conn,
                                                           std::int64_t business_id,
                                                           std::optional<std::int64_t> invoice_id);

// "not found" unless the id is a recurring profile of the business. Deleting a
// profile clears the links to it, and its id may be given again.
[[nodiscard]] std::expected<void, DbError> require_profile(Connection& conn,
                                                           std::int64_t business_id,
                                                           std::int64_t profile_id);

}  // namespace tv_db::references
