/*
 * Checks that ids refer to rows that exist and, for everything but the business itself, belong to
 * the given business. Each check counts matching rows: a count of 0 becomes an error, while a
 * failing query passes on its own error through TV_TRY. Nothing is written here, so a check only
 * tells what the database held when it ran.
 */
#include "tv_db/references.hpp"

#include <charconv>

#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"

namespace tv_db::references {

namespace {

// The id is bound to ?1 and the business to ?2, so every statement passed in must number them that
// way; both are plain integers, and a swap would still compile.
std::expected<bool, DbError> exists(Connection& conn, const char* sql, std::int64_t id,
                                    std::int64_t business_id) {
    return TV_TRY(query_row(conn, sql, {id, business_id}, first_int64)) > 0;
}

std::optional<std::int64_t> as_id(const std::string& text) {
    std::int64_t id = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, id);
    // The number must fill the whole text: "12a" stops at the "a" and is refused, as are "", " 5",
    // "+5" and values beyond 64 bits. "007" gives 7.
    if (ec != std::errc() || at != end)
        return std::nullopt;
    return id;
}

}  // namespace

std::expected<void, DbError> require_customer(Connection& conn, std::int64_t business_id,
                                              std::int64_t customer_id) {
    if (!TV_TRY(exists(conn, "SELECT COUNT(*) FROM customers WHERE id=?1 AND business_id=?2",
                       customer_id, business_id)))
        return std::unexpected(DbError::message("Choose a customer"));
    return {};
}

std::expected<void, DbError> require_business(Connection& conn, std::int64_t business_id) {
    if (!TV_TRY(query_row(conn, "SELECT COUNT(*) FROM businesses WHERE id=?1", {business_id},
                          first_int64)))
        return std::unexpected(DbError::not_found());
    return {};
}

// Brings ids to one spelling, "007" to "7", and keeps text that is no number as it is. Order,
// length and duplicates stay, so positions still match the input.
std::vector<std::string> decimal_tax_ids(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const std::string& text : ids) {
        const auto id = as_id(text);
        out.push_back(id ? std::to_string(*id) : text);
    }
    return out;
}

// An empty list passes. Ids are queried one by one, and the first bad one ends the check.
std::expected<void, DbError> require_tax_rates(Connection& conn, std::int64_t business_id,
                                               const std::vector<std::string>& ids) {
    for (const std::string& text : ids) {
        const auto id = as_id(text);
        // Testing the parse first keeps *id from being read when empty, and gives malformed text
        // the same message as an unknown rate.
        if (!id ||
            !TV_TRY(exists(conn, "SELECT COUNT(*) FROM tax_rates WHERE id=?1 AND business_id=?2",
                           *id, business_id)))
            return std::unexpected(DbError::message("Choose a tax rate"));
    }
    return {};
}

std::expected<void, DbError> require_category(Connection& conn, std::int64_t business_id,
                                              std::optional<std::int64_t> category_id) {
    // No category is valid, but a category of 0 is a value and is looked up.
    if (category_id &&
        !TV_TRY(exists(conn,
                       "SELECT COUNT(*) FROM expense_categories WHERE id=?1 AND business_id=?2",
                       *category_id, business_id)))
        return std::unexpected(DbError::message("Choose a category"));
    return {};
}

std::expected<void, DbError> require_item(Connection& conn, std::int64_t business_id,
                                          std::optional<std::int64_t> item_id) {
    if (item_id && !TV_TRY(exists(conn, "SELECT COUNT(*) FROM items WHERE id=?1 AND business_id=?2",
                                  *item_id, business_id)))
        return std::unexpected(DbError::message("Choose an item"));
    return {};
}

std::expected<void, DbError> require_invoice(Connection& conn, std::int64_t business_id,
                                             std::optional<std::int64_t> invoice_id) {
    // The kind condition matters because documents also holds quotes: a quote's id is not found
    // here, even within the same business.
    if (invoice_id &&
        !TV_TRY(exists(conn,
                       "SELECT COUNT(*) FROM documents WHERE id=?1 AND business_id=?2 AND "
                       "kind='invoice'",
                       *invoice_id, business_id)))
        return std::unexpected(DbError::not_found());
    return {};
}

std::expected<void, DbError> require_profile(Connection& conn, std::int64_t business_id,
                                             std::int64_t profile_id) {
    if (!TV_TRY(exists(conn,
                       "SELECT COUNT(*) FROM recurring_profiles WHERE id=?1 AND business_id=?2",
                       profile_id, business_id)))
        return std::unexpected(DbError::not_found());
    return {};
}

}  // namespace tv_db::references
