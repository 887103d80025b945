/*
 * Lists, saves and deletes the expense categories of one business. Changes to an existing row
 * match on both its id and the business, so an id of another business touches nothing.
 */
#include "tv_db/expense_categories.hpp"

#include <string>

#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/text.hpp"

namespace tv_db::expense_categories {

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id) {
    return query_json_by_id(
        conn, "SELECT * FROM expense_categories WHERE business_id=?1 ORDER BY name COLLATE NOCASE",
        business_id);
}

std::expected<std::int64_t, DbError> save(Connection& conn, std::int64_t business_id,
                                          std::optional<std::int64_t> category_id,
                                          std::string_view name) {
    const std::string trimmed(trim(name));
    // Tested after trimming, so a name of blanks is refused like an empty one.
    if (trimmed.empty())
        return std::unexpected(DbError::message("Category name is required"));
    if (category_id) {
        TV_TRY(execute_found(conn,
                             "UPDATE expense_categories SET name=?3 WHERE id=?1 AND business_id=?2",
                             {*category_id, business_id, trimmed}));
        return *category_id;
    }
    // A new row has no WHERE clause to tie it to a business, so the business is checked first; the
    // update above is tied by its own.
    TV_TRY(references::require_business(conn, business_id));
    TV_TRY(execute(conn, "INSERT INTO expense_categories (business_id, name) VALUES (?1,?2)",
                   {business_id, trimmed}));
    // Read straight after the INSERT, before another insert on this connection can replace it.
    return conn.last_insert_rowid();
}

std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                    std::int64_t category_id) {
    TV_TRY(execute_found(conn, "DELETE FROM expense_categories WHERE id=?1 AND business_id=?2",
                         {category_id, business_id}));
    return {};
}

}  // namespace tv_db::expense_categories
