#pragma once

// Records that cross the seam between the back end and the page declare their
// members once, in a field list: the reader of their JSON form, its writer and
// the TypeScript interface in the page's generated command map all come from
// it, so a member renamed or added on one side cannot be missed on the other.
//
//   template <>
//   struct tv_core::json::RecordFields<SmtpConfig> {
//       static constexpr std::string_view name = "SmtpConfig";
//       static constexpr std::tuple fields{
//           json::Member{"host", &SmtpConfig::host},
//           json::Member{"port", &SmtpConfig::port}, ...};
//   };
//
//   json::fields_reader<SmtpConfig>().read(value)  // refusals name "struct SmtpConfig"
//   json::fields_to_json(config)        // an ordered_json in field order
//   json::page_interface<SmtpConfig>()  // "export interface SmtpConfig { host: string; ... }"
//
// A record the page only sends sets `may_leave_out = true`: each member its reader does not
// require is then optional in the page's interface (`key?: T`), as the reader takes it. A
// record the back end also writes lists every member as present, as it is written.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/decimal.hpp"
#include "tv_core/json_reader.hpp"

namespace tv_core::json {

// One member of a record and its JSON name; a required member refuses the
// record without it ("missing field `{name}`"), any other keeps its default.
template <class R, class M>
struct Member {
    using Record = R;
    using Value = M;
    std::string_view name;
    M R::*member;
    bool required = false;
};

// For the third element of a Member: Member{"to", &EmailArgs::to, json::required}.
inline constexpr bool required = true;

// Specialise with `name` (the page's interface name) and `fields` (a tuple of
// Member, in the order the JSON form writes them and its array form holds them).
template <class R>
struct RecordFields;

template <class R>
concept has_fields = requires {
    RecordFields<R>::name;
    RecordFields<R>::fields;
};

template <class R>
concept may_leave_out = has_fields<R> && requires {
    RecordFields<R>::may_leave_out;
} && RecordFields<R>::may_leave_out;

// "struct {name}": how a record is named where its reader refuses a value.
template <class R>
requires has_fields<R>
[[nodiscard]] const std::string& struct_name() {
    static const std::string text = "struct " + std::string(RecordFields<R>::name);
    return text;
}

template <class R, class Fn>
void for_each_field(Fn&& fn) {
    std::apply([&](const auto&... member) { (fn(member), ...); }, RecordFields<R>::fields);
}

// The page's name for a value of type T.
template <class T>
struct PageType;

template <class T>
[[nodiscard]] std::string page_type() {
    return PageType<T>::text();
}

template <>
struct PageType<std::string> {
    static std::string text() { return "string"; }
};
template <>
struct PageType<bool> {
    static std::string text() { return "boolean"; }
};
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) struct PageType<T> {
    static std::string text() { return "number"; }
};
// A decimal crosses as its text.
template <>
struct PageType<Decimal> {
    static std::string text() { return "string"; }
};
// Any JSON value, taken as it is.
template <>
struct PageType<Json> {
    static std::string text() { return "unknown"; }
};
// An enumeration is one of its names: "percent" | "amount".
template <class E>
requires std::is_enum_v<E> && requires {
    EnumVariants<E>::variants;
}
struct PageType<E> {
    static std::string text() {
        std::string names;
        for (const auto& variant : EnumVariants<E>::variants) {
            if (!names.empty())
                names += " | ";
            names += "\"" + std::string(variant.name) + "\"";
        }
        return names;
    }
};
template <class T>
struct PageType<std::optional<T>> {
    static std::string text() { return page_type<T>() + " | null"; }
};
template <class T>
struct PageType<std::vector<T>> {
    static std::string text() {
        const std::string element = page_type<T>();
        return element.find(" | ") == std::string::npos ? element + "[]" : "(" + element + ")[]";
    }
};
template <class T>
struct PageType<std::map<std::string, T>> {
    static std::string text() { return "Record<string, " + page_type<T>() + ">"; }
};
template <class R>
requires has_fields<R>
struct PageType<R> {
    static std::string text() { return std::string(RecordFields<R>::name); }
};

// "export interface Name { key: type; ... }", a member the page may leave out as `key?: type`.
template <class R>
requires has_fields<R>
[[nodiscard]] std::string page_interface() {
    std::string text = "export interface " + std::string(RecordFields<R>::name) + " {";
    for_each_field<R>([&](const auto& member) {
        using M = typename std::decay_t<decltype(member)>::Value;
        text += " ";
        text += member.name;
        text += may_leave_out<R> && !member.required ? "?: " : ": ";
        text += page_type<M>() + ";";
    });
    return text + " }";
}

// The interfaces a map declares, by name.
using PageInterfaces = std::map<std::string, std::string, std::less<>>;

template <class T>
struct PageRecords {
    static void add(PageInterfaces&) {}
};
template <class T>
struct PageRecords<std::optional<T>> {
    static void add(PageInterfaces& out) { PageRecords<T>::add(out); }
};
template <class T>
struct PageRecords<std::vector<T>> {
    static void add(PageInterfaces& out) { PageRecords<T>::add(out); }
};
template <class T>
struct PageRecords<std::map<std::string, T>> {
    static void add(PageInterfaces& out) { PageRecords<T>::add(out); }
};
template <class R>
requires has_fields<R>
struct PageRecords<R> {
    static void add(PageInterfaces& out) {
        if (!out.emplace(RecordFields<R>::name, page_interface<R>()).second)
            return;
        for_each_field<R>([&](const auto& member) {
            PageRecords<typename std::decay_t<decltype(member)>::Value>::add(out);
        });
    }
};

// Adds the interface of every record T names, its members' records included.
template <class T>
void add_page_interfaces(PageInterfaces& out) {
    PageRecords<T>::add(out);
}

namespace detail {
template <class J, class M>
J value_to_json(const M& value) {
    if constexpr (has_fields<M>) {
        J out = J::object();
        for_each_field<M>([&](const auto& member) {
            out[std::string(member.name)] = value_to_json<J>(value.*(member.member));
        });
        return out;
    } else if constexpr (requires { value.has_value(); }) {
        return value ? value_to_json<J>(*value) : J(nullptr);
    } else if constexpr (std::is_same_v<M, Decimal>) {
        return J(value.to_string());
    } else if constexpr (std::is_enum_v<M>) {
        return J(variant_name(value));
    } else if constexpr (
        requires {
            typename M::value_type;
            value.begin();
        } &&
        !std::is_same_v<M, std::string> && !std::is_same_v<M, Json> &&
        !requires { typename M::mapped_type; }) {
        J out = J::array();
        for (const auto& element : value)
            out.push_back(value_to_json<J>(element));
        return out;
    } else {
        return J(value);
    }
}
}  // namespace detail

// The JSON form: every member in field order, an absent optional as null.
template <class R>
requires has_fields<R>
[[nodiscard]] nlohmann::ordered_json fields_to_json(const R& record) {
    return detail::value_to_json<nlohmann::ordered_json>(record);
}

// The same members in ascending byte order of their keys, as a plain
// nlohmann::json keeps them (the order of replies written as generic maps).
template <class R>
requires has_fields<R>
[[nodiscard]] nlohmann::json fields_to_sorted_json(const R& record) {
    return detail::value_to_json<nlohmann::json>(record);
}

template <class M>
concept has_value_reader = requires(const Json& value) {
    ValueReader<M>::read(value);
};

// A reader of every member by read_value of its type (see RecordReader for
// the rules), a required member as required_field; `own` gives the reader of
// the members it names, and must name each member whose type read_value
// cannot read (a port's u16). `expected` must outlive the reader.
template <class R>
requires has_fields<R>
[[nodiscard]] RecordReader<R> fields_reader(std::string_view expected,
                                            std::initializer_list<Field<R>> own = {}) {
    std::vector<Field<R>> fields;
    for_each_field<R>([&](const auto& member) {
        using M = typename std::decay_t<decltype(member)>::Value;
        for (const Field<R>& replaced : own) {
            if (replaced.name == member.name) {
                fields.push_back(replaced);
                return;
            }
        }
        if constexpr (has_value_reader<M>)
            fields.push_back(member.required ? required_field(member.name, member.member)
                                             : field(member.name, member.member));
    });
    return RecordReader<R>(expected, std::move(fields));
}

// The same, its refusals naming the record "struct {name}".
template <class R>
requires has_fields<R>
[[nodiscard]] RecordReader<R> fields_reader(std::initializer_list<Field<R>> own = {}) {
    return fields_reader<R>(struct_name<R>(), own);
}

// A record with a field list and no reader of its own (a member of another
// record) is read by its field list.
template <class R>
requires(has_fields<R> && !requires(const Json& v) { R::from_value(v); }) struct ValueReader<R> {
    static Result<R> read(const Json& v) {
        static const RecordReader<R> reader = fields_reader<R>();
        return reader.read(v);
    }
};

}  // namespace tv_core::json
