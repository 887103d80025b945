/*
 * Saves, lists and archives the items of a business. upsert() checks the name, the owner, the tax
 * rates and the price in that order, and writes only once they all pass, so the first problem
 * found is the one reported. Archiving sets a timestamp and leaves the row in place; list() hides
 * such rows unless asked for them.
 */
#include "tv_db/items.hpp"

#include <nlohmann/json.hpp>

#include "tv_core/json_text.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/text.hpp"

namespace tv_db::items {

namespace json = tv_core::json;

json::Result<ItemInput> ItemInput::from_value(const json::Json& value) {
    // One reader serves all calls; it is built the first time through.
    static const json::RecordReader<ItemInput> reader = json::fields_reader<ItemInput>();
    return reader.read(value);
}

std::string tax_ids_json(const std::vector<std::string>& tax_ids) {
    // Replacing keeps a stray byte from failing the save; ids arrive as valid UTF-8.
    return tv_core::json::to_text_replacing(nlohmann::json(tax_ids));
}

std::expected<std::int64_t, DbError> upsert(Connection& conn, std::int64_t business_id,
                                            std::optional<std::int64_t> item_id,
                                            const ItemInput& input) {
    const std::string name(trim(input.name));
    if (name.empty())
        return std::unexpected(DbError::message("Item name is required"));
    // The UPDATE at the end does not look at how many rows it changed, so an id of another
    // business has to be stopped here.
    if (item_id)
        TV_TRY(query_row(conn, "SELECT id FROM items WHERE id=?1 AND business_id=?2",
                         {*item_id, business_id}, first_int64));
    else
        TV_TRY(references::require_business(conn, business_id));
    // The ids are checked as given, before decimal_tax_ids turns them into the form that is
    // stored.
    TV_TRY(references::require_tax_rates(conn, business_id, input.tax_ids));
    const auto read_price = tv_core::money::parse_decimal_lenient(input.unit_price);
    if (!read_price)
        return std::unexpected(DbError::message("Price must be a number"));
    // The parsed number is written back as text, so the column holds its to_string() form rather
    // than what was typed.
    const std::string price = read_price->to_string();
    const std::string tax_ids = tax_ids_json(references::decimal_tax_ids(input.tax_ids));
    const auto description = clean_optional(input.description);
    const auto sku = clean_optional(input.sku);
    const auto unit = clean_optional(input.unit);

    if (!item_id) {
        TV_TRY(execute(conn,
                       "INSERT INTO items (business_id, name, description, sku, unit, unit_price, "
                       "tax_ids) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                       {business_id, name, description, sku, unit, price, tax_ids}));
        return conn.last_insert_rowid();
    }
    TV_TRY(execute(conn,
                   "UPDATE items SET name=?3, description=?4, sku=?5, unit=?6, unit_price=?7, "
                   "tax_ids=?8 WHERE id=?1 AND business_id=?2",
                   {*item_id, business_id, name, description, sku, unit, price, tax_ids}));
    return *item_id;
}

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                      const std::optional<std::string>& search,
                                      bool include_archived) {
    // With ?3 true the first test holds for archived and current items alike; with ?3 false it
    // leaves those whose archived_at is NULL. IFNULL lets an item without a description or SKU
    // count as empty text in the search. The id settles the order of items with the same name.
    return query_json(
        conn,
        "SELECT * FROM items WHERE business_id = ?1 AND (?3 OR archived_at IS NULL) AND "
        "(IFNULL(name, '') LIKE ?2 OR IFNULL(description, '') LIKE ?2 OR IFNULL(sku, '') LIKE ?2) "
        "ORDER BY name COLLATE NOCASE, id",
        {business_id, like_pattern(search), include_archived});
}

std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id,
                                          std::int64_t item_id, bool archived) {
    // A CASE without ELSE gives NULL, so one statement does both jobs: true stamps the current UTC
    // time, false clears it. Archiving an item that is already archived renews its time.
    TV_TRY(execute_found(conn,
                         "UPDATE items SET archived_at = CASE WHEN ?3 THEN datetime('now') END "
                         "WHERE id = ?1 AND business_id = ?2",
                         {item_id, business_id, archived}));
    return {};
}

}  // namespace tv_db::items
