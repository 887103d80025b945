#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tv_core/json_fields.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/rows.hpp"

// Expenses. These check the figures and the date and store the row; the
// expense commands settle the receipt file.
namespace tv_db::expenses {

// An expense as entered; a missing member keeps the default below.
struct ExpenseInput {
    std::string date;  // YYYY-MM-DD
    std::optional<std::int64_t> category_id;
    std::optional<std::string> vendor;
    std::optional<std::string> description;
    std::int64_t amount = 0;      // minor units, tax included
    std::int64_t tax_amount = 0;  // the part of `amount` that is tax
    std::string currency;
    std::optional<std::string> payment_method;
    std::optional<std::string> reference;
    std::optional<std::int64_t> customer_id;
    std::optional<std::string> receipt_path;  // relative to files/
    std::optional<std::string> notes;

    // An object, or an array of the members in this order ("struct ExpenseInput").
    [[nodiscard]] static tv_core::json::Result<ExpenseInput> from_value(
        const tv_core::json::Json& value);
};

// The business's expenses with `category_name` and `customer_name`, newest
// date first, then highest id. The dates bound the list as text; the search
// text (like_pattern) matches vendor, description or reference.
[[nodiscard]] std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                                    const std::optional<std::string>& from,
                                                    const std::optional<std::string>& to,
                                                    std::optional<std::int64_t> category_id,
                                                    const std::optional<std::string>& search);
inline constexpr AddedMember LIST_ADDS[] = {
    {"category_name", nullable(TEXT)},
    {"customer_name", nullable(TEXT)},
};
inline constexpr ReadRow LIST_ROW{"ExpenseListRow", "ExpenseRow", {}, LIST_ADDS};

// Refuses an amount below one minor unit, a tax outside zero to the amount,
// and a date that is not YYYY-MM-DD, in that order.
[[nodiscard]] std::expected<void, DbError> check(const ExpenseInput& input);

// Inserts the expense (no id) or changes that expense of the business, its
// texts cleaned and its currency upper-cased, after `check`; `receipt` is
// stored as given (the input's receipt_path is not read). Returns the
// expense's id; "not found" when the business has no expense of that id.
[[nodiscard]] std::expected<std::int64_t, DbError> save(Connection& conn, std::int64_t business_id,
                                                        std::optional<std::int64_t> expense_id,
                                                        const ExpenseInput& input,
                                                        const std::optional<std::string>& receipt);

// Deletes the expense of the business and returns its receipt path when no
// expense of any business names that file any more (files/ is shared), so the
// caller can remove it; none otherwise, or when the path cannot be read.
[[nodiscard]] std::expected<std::optional<std::string>, DbError> remove(Connection& conn,
                                                                        std::int64_t business_id,
                                                                        std::int64_t expense_id);

}  // namespace tv_db::expenses

template <>
struct tv_core::json::RecordFields<tv_db::expenses::ExpenseInput> {
    using E = tv_db::expenses::ExpenseInput;
    static constexpr std::string_view name = "ExpenseInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"date", &E::date},
        Member{"category_id", &E::category_id},
        Member{"vendor", &E::vendor},
        Member{"description", &E::description},
        Member{"amount", &E::amount},
        Member{"tax_amount", &E::tax_amount},
        Member{"currency", &E::currency},
        Member{"payment_method", &E::payment_method},
        Member{"reference", &E::reference},
        Member{"customer_id", &E::customer_id},
        Member{"receipt_path", &E::receipt_path},
        Member{"notes", &E::notes},
    };
};
