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

// "Choose a tax rate" unless every id is a rate of the business (archived ones too).
[[nodiscard]] std::expected<void, DbError> require_tax_rates(Connection& conn,
                                                             std::int64_t business_id,
                                                             const std::vector<std::string>& ids);

// "Choose a category" unless the id, when given, is a category of the business.
[[nodiscard]] std::expected<void, DbError> require_category(
    Connection& conn, std::int64_t business_id, std::optional<std::int64_t> category_id);

// "not found" when the id names a document of another business. An id no
// document has any more is a deleted one of this business (ids never come
// back), which the links keep.
[[nodiscard]] std::expected<void, DbError> refuse_foreign_document(
    Connection& conn, std::int64_t business_id, std::optional<std::int64_t> document_id);

// The same for a recurring profile.
[[nodiscard]] std::expected<void, DbError> refuse_foreign_profile(
    Connection& conn, std::int64_t business_id, std::optional<std::int64_t> profile_id);

}  // namespace tv_db::references
