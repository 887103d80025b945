#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tv_core/json_fields.hpp"

namespace tv_core {

// A payment as entered. The reader checks JSON types only; the payment commands check the date
// and the amount.
struct PaymentInput {
    std::string date;         // YYYY-MM-DD
    std::int64_t amount = 0;  // minor units of the invoice's currency
    std::optional<std::string> method;
    std::optional<std::string> reference;
    std::optional<std::string> notes;

    // An object, or an array of the members in this order ("struct PaymentInput").
    [[nodiscard]] static json::Result<PaymentInput> from_value(const json::Json& value);
    bool operator==(const PaymentInput&) const = default;
};

}  // namespace tv_core

template <>
struct tv_core::json::RecordFields<tv_core::PaymentInput> {
    using P = tv_core::PaymentInput;
    static constexpr std::string_view name = "PaymentInput";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"date", &P::date},     Member{"amount", &P::amount},
        Member{"method", &P::method}, Member{"reference", &P::reference},
        Member{"notes", &P::notes},
    };
};
