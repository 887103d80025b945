#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tv_core/json_fields.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/rows.hpp"

namespace tv_db::tax_rates {

// A tax rate as entered; the rate is the percentage as typed ("19", "7.5").
struct TaxInput {
    std::string name;
    std::string rate;
    bool compound = false;
    bool is_default = false;

    // An object, or an array of the members in this order ("struct TaxInput").
    [[nodiscard]] static tv_core::json::Result<TaxInput> from_value(
        const tv_core::json::Json& value);
};

// The business's rates in list order (sort, then id).
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                                    bool include_archived);

// The one way a rate is added: at `sort`, or after every existing rate when
// none. A default rate takes the flag from the others first; that clearing and
// the write run in the caller's transaction, or in none (a failed write then
// leaves the defaults cleared).
[[nodiscard]] std::expected<std::int64_t, DbError> insert(Connection& conn,
                                                          std::int64_t business_id,
                                                          const TaxInput& input,
                                                          std::optional<std::int64_t> sort);

// Changes name, rate and flags, clearing the other defaults as the insert does;
// an id of no rate of the business changes nothing.
[[nodiscard]] std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                                  std::int64_t rate_id, const TaxInput& input);

// Adds the rate (no id) or changes that rate of the business ("not found" when
// it has none), in one transaction of its own; returns the rate's id.
[[nodiscard]] std::expected<std::int64_t, DbError> save(Connection& conn, std::int64_t business_id,
                                                        std::optional<std::int64_t> rate_id,
                                                        const TaxInput& input);

// Archives the rate, which is then never the default.
[[nodiscard]] std::expected<void, DbError> archive(Connection& conn, std::int64_t business_id,
                                                   std::int64_t rate_id);

}  // namespace tv_db::tax_rates

template <>
struct tv_core::json::RecordFields<tv_db::tax_rates::TaxInput> {
    using T = tv_db::tax_rates::TaxInput;
    static constexpr std::string_view name = "TaxInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"name", &T::name},
        Member{"rate", &T::rate},
        Member{"compound", &T::compound},
        Member{"is_default", &T::is_default},
    };
};
