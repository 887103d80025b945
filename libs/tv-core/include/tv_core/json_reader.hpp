#pragma once

// Reading JSON values (command arguments, stored templates) into typed values and records, with
// the refusal texts the interface shows. Every refusal is a CoreError of kind invalid_input whose
// message has one of these forms:
//
//   invalid type: {found}, expected {expected}     a value of the wrong JSON type
//   invalid value: {found}, expected {expected}    the right type but unusable (2^63 for an i64)
//   missing field `{name}`                         a required member is absent
//   unknown variant `{text}`, expected {variants}  a string that names no enumeration value
//   invalid length {n}, expected {expected}        a record given as an array of the wrong length
//
// {found} is describe(value): integer `5`, floating point `1.5`, string "abc", boolean `true`,
// null, sequence or map. {expected} is fixed per kind (see expecting) or per record
// ("struct DocumentInput").
//
// Readers of single values:
//   read_string, read_i64, read_u64, read_bool, read_decimal, read_any, read_enum;
//   read_value<T> picks the reader by type: std::string, std::int64_t, std::uint64_t, bool,
//   Decimal, nlohmann::json, an enumeration with EnumVariants<E>, a record with T::from_value,
//   std::optional<T> (null or absent is none) and std::vector<T> (a sequence of T).
//
// Records: a RecordReader<R> lists R's members in declaration order, each with its key and reader
// (field, required_field, field_with). It reads
//   - an object: members in ascending byte order of their keys (the order nlohmann::json keeps),
//     so with several bad values the first in that order is reported; unknown keys are skipped;
//     absent members keep R's default; then the first absent required member, in declaration
//     order, is reported as missing;
//   - an array: element i is member i; absent trailing members keep their defaults (a required one
//     is refused with an invalid length); surplus elements are refused after the others are read;
//   - anything else: invalid type, expected {the record's name}.
// Example:
//   const json::RecordReader<Discount> reader("struct Discount", {
//       json::required_field("kind", &Discount::kind),
//       json::required_field("value", &Discount::value)});
//   std::expected<Discount, CoreError> d = reader.read(value);

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/decimal.hpp"
#include "tv_core/error.hpp"

namespace tv_core::json {

using Json = nlohmann::json;
template <class T>
using Result = std::expected<T, CoreError>;

// The expected parts of the messages for the value kinds.
namespace expecting {
inline constexpr std::string_view string = "a string";
inline constexpr std::string_view i64 = "i64";
inline constexpr std::string_view u64 = "u64";
inline constexpr std::string_view boolean = "a boolean";
inline constexpr std::string_view sequence = "a sequence";
inline constexpr std::string_view decimal = "a Decimal type representing a fixed-point number";
inline constexpr std::string_view enumeration = "string or map";
}  // namespace expecting

// How a found value is named in a message: integer `5`, floating point `12.0`, string "a\"b",
// boolean `true`, null, sequence, map.
std::string describe(const Json& value);

CoreError invalid_type(const Json& found, std::string_view expected);
CoreError invalid_value(const Json& found, std::string_view expected);
CoreError missing_field(std::string_view name);
// variants: `a`; `a` or `b`; one of `a`, `b`, `c`.
CoreError unknown_variant(std::string_view found, std::span<const std::string_view> variants);
CoreError invalid_length(std::size_t length, std::string_view expected);

[[nodiscard]] Result<std::string> read_string(const Json& value);
// A JSON integer in the signed 64-bit range; fractions and exponents (12.0, 1e3) are refused.
[[nodiscard]] Result<std::int64_t> read_i64(const Json& value);
// A JSON integer from 0 to 2^64 - 1.
[[nodiscard]] Result<std::uint64_t> read_u64(const Json& value);
[[nodiscard]] Result<bool> read_bool(const Json& value);
// A JSON string of decimal text as people type it (money::parse_decimal_lenient, blank is 0);
// JSON numbers are refused.
[[nodiscard]] Result<Decimal> read_decimal(const Json& value);
// Any value, taken unchanged.
[[nodiscard]] Result<Json> read_any(const Json& value);

// An enumeration's values with their JSON names, in declaration order.
template <class E>
struct Variant {
    std::string_view name;
    E value;
};

// Specialise with `static constexpr std::array<Variant<E>, N> variants` to let read_value<E> and
// the field helpers read E.
template <class E>
struct EnumVariants;

// The JSON name of an enumeration's value; empty for a value it does not list.
template <class E>
[[nodiscard]] std::string_view variant_name(E value) {
    for (const auto& v : EnumVariants<E>::variants)
        if (v.value == value)
            return v.name;
    return {};
}

namespace detail {
Result<std::string_view> enum_name(const Json& value,
                                   std::span<const std::string_view> variant_names);
}

// A string equal to one variant's name (case-sensitive), or an object {"name": null}.
template <class E, std::size_t N>
[[nodiscard]] Result<E> read_enum(const Json& value, const std::array<Variant<E>, N>& variants) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i)
        names[i] = variants[i].name;
    auto name = detail::enum_name(value, names);
    if (!name)
        return std::unexpected(std::move(name).error());
    for (const auto& v : variants)
        if (v.name == *name)
            return v.value;
    return std::unexpected(unknown_variant(*name, names));  // not reached
}

template <class T>
struct ValueReader;

template <class T>
[[nodiscard]] Result<T> read_value(const Json& value) {
    return ValueReader<T>::read(value);
}

template <>
struct ValueReader<std::string> {
    static Result<std::string> read(const Json& v) { return read_string(v); }
};
template <>
struct ValueReader<std::int64_t> {
    static Result<std::int64_t> read(const Json& v) { return read_i64(v); }
};
template <>
struct ValueReader<std::uint64_t> {
    static Result<std::uint64_t> read(const Json& v) { return read_u64(v); }
};
template <>
struct ValueReader<bool> {
    static Result<bool> read(const Json& v) { return read_bool(v); }
};
template <>
struct ValueReader<Decimal> {
    static Result<Decimal> read(const Json& v) { return read_decimal(v); }
};
template <>
struct ValueReader<Json> {
    static Result<Json> read(const Json& v) { return read_any(v); }
};
template <class T>
struct ValueReader<std::optional<T>> {
    static Result<std::optional<T>> read(const Json& v) {
        if (v.is_null())
            return std::optional<T>{};
        auto inner = read_value<T>(v);
        if (!inner)
            return std::unexpected(std::move(inner).error());
        return std::optional<T>(std::move(*inner));
    }
};
template <class T>
struct ValueReader<std::vector<T>> {
    static Result<std::vector<T>> read(const Json& v) {
        if (!v.is_array())
            return std::unexpected(invalid_type(v, expecting::sequence));
        std::vector<T> out;
        out.reserve(v.size());
        for (const Json& element : v) {
            auto item = read_value<T>(element);
            if (!item)
                return std::unexpected(std::move(item).error());
            out.push_back(std::move(*item));
        }
        return out;
    }
};
template <class E>
requires std::is_enum_v<E> && requires {
    EnumVariants<E>::variants;
}
struct ValueReader<E> {
    static Result<E> read(const Json& v) { return read_enum(v, EnumVariants<E>::variants); }
};
template <class R>
requires requires(const Json& v) {
    { R::from_value(v) } -> std::same_as<Result<R>>;
}
struct ValueReader<R> {
    static Result<R> read(const Json& v) { return R::from_value(v); }
};

// One member of a record: its key, whether it must be present, and how its value is read.
template <class R>
struct Field {
    std::string_view name;
    bool required = false;
    std::function<Result<void>(const Json&, R&)> read;
};

// A member read with a reader of its own: reader(value) -> Result<M>.
template <class R, class M, class Reader>
Field<R> field_with(std::string_view name, M R::*member, Reader reader, bool required = false) {
    return Field<R>{name, required, [member, reader](const Json& v, R& record) -> Result<void> {
                        Result<M> value = reader(v);
                        if (!value)
                            return std::unexpected(std::move(value).error());
                        record.*member = std::move(*value);
                        return {};
                    }};
}

// A member read by read_value of its type; absent keeps the record's default.
template <class R, class M>
Field<R> field(std::string_view name, M R::*member) {
    return field_with(name, member, [](const Json& v) { return read_value<M>(v); });
}

// A member that must be present ("missing field `{name}`" otherwise).
template <class R, class M>
Field<R> required_field(std::string_view name, M R::*member) {
    return field_with(
        name, member, [](const Json& v) { return read_value<M>(v); }, true);
}

template <class R>
class RecordReader {
  public:
    // expected: the record's name in type errors, e.g. "struct DocumentInput".
    RecordReader(std::string_view expected, std::initializer_list<Field<R>> fields)
        : expected_(expected), fields_(fields) {}
    RecordReader(std::string_view expected, std::vector<Field<R>> fields)
        : expected_(expected), fields_(std::move(fields)) {}

    [[nodiscard]] Result<R> read(const Json& value) const {
        if (value.is_object())
            return read_object(value);
        if (value.is_array())
            return read_array(value);
        return std::unexpected(invalid_type(value, expected_));
    }

  private:
    Result<R> read_object(const Json& value) const {
        R record{};
        std::vector<bool> seen(fields_.size(), false);
        // nlohmann::json keeps members in ascending byte order of their keys.
        for (const auto& [key, member] : value.items()) {
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                if (fields_[i].name != key)
                    continue;
                auto ok = fields_[i].read(member, record);
                if (!ok)
                    return std::unexpected(std::move(ok).error());
                seen[i] = true;
                break;
            }
        }
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].required && !seen[i])
                return std::unexpected(missing_field(fields_[i].name));
        return record;
    }

    Result<R> read_array(const Json& value) const {
        R record{};
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i >= value.size()) {
                if (!fields_[i].required)
                    continue;
                return std::unexpected(invalid_length(i, std::string(expected_) + " with " +
                                                             std::to_string(fields_.size()) +
                                                             " elements"));
            }
            auto ok = fields_[i].read(value[i], record);
            if (!ok)
                return std::unexpected(std::move(ok).error());
        }
        if (value.size() > fields_.size())
            return std::unexpected(invalid_length(value.size(), "fewer elements in array"));
        return record;
    }

    std::string_view expected_;
    std::vector<Field<R>> fields_;
};

}  // namespace tv_core::json
