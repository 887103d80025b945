#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tv_core/json_fields.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/rows.hpp"

namespace tv_db::items {

// A catalog item as entered; the price is the text as typed.
struct ItemInput {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> sku;
    std::optional<std::string> unit;
    std::string unit_price;
    std::vector<std::string> tax_ids;

    // An object, or an array of the members in this order ("struct ItemInput").
    [[nodiscard]] static tv_core::json::Result<ItemInput> from_value(
        const tv_core::json::Json& value);
};

// Inserts the item without an id, else updates that item of the business
// (an id of another business changes nothing); returns the item's id.
[[nodiscard]] std::expected<std::int64_t, DbError> upsert(Connection& conn,
                                                          std::int64_t business_id,
                                                          std::optional<std::int64_t> item_id,
                                                          const ItemInput& input);

// The compact JSON array of the ids as strings, in order: ["2","1","2"], [] for none.
[[nodiscard]] std::string tax_ids_json(const std::vector<std::string>& tax_ids);

// The business's items whose name, description or SKU holds the search text
// (like_pattern), archived ones only when asked, by name (case folded) then id.
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                                    const std::optional<std::string>& search,
                                                    bool include_archived);

// Archives the item of the business, or restores it.
[[nodiscard]] std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id,
                                                        std::int64_t item_id, bool archived);

}  // namespace tv_db::items

template <>
struct tv_core::json::RecordFields<tv_db::items::ItemInput> {
    using I = tv_db::items::ItemInput;
    static constexpr std::string_view name = "ItemInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"name", &I::name},
        Member{"description", &I::description},
        Member{"sku", &I::sku},
        Member{"unit", &I::unit},
        Member{"unit_price", &I::unit_price},
        Member{"tax_ids", &I::tax_ids},
    };
};
