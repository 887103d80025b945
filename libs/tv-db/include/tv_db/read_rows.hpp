#pragma once

#include <span>
#include <string_view>

// What the rows a read gives hold. Every table's row is declared by the
// schema itself (each column with its declared type and NOT NULL); a read
// whose rows hold more, or less, than a table's columns declares its rows
// here, beside the code that adds the members, so a describer of the replies
// (the page's command map) reads them, never a copy by hand. The rows
// themselves are written as before: nothing here runs when a read answers.
namespace tv_db {

// What a member holds: a number, a text, true or false, a record of any
// members by key, or a row (one, or a list of them) declared by name.
enum class Holds { Number, Text, Flag, Record, Row };

struct MemberValue {
    Holds holds;
    std::string_view row = {};  // the row's name when it holds rows
    bool list = false;
    bool nullable = false;
};

inline constexpr MemberValue NUMBER{Holds::Number};
inline constexpr MemberValue TEXT{Holds::Text};
inline constexpr MemberValue FLAG{Holds::Flag};
inline constexpr MemberValue RECORD{Holds::Record};

// One row of `name` (a table's, "DocumentRow", or a read's), or a list of them.
[[nodiscard]] constexpr MemberValue one_row(std::string_view name) {
    return {Holds::Row, name};
}
[[nodiscard]] constexpr MemberValue row_list(std::string_view name) {
    return {Holds::Row, name, true};
}

// The value, or null.
[[nodiscard]] constexpr MemberValue nullable(MemberValue value) {
    value.nullable = true;
    return value;
}

// A member a read adds. An optional one is there only for some rows (a link
// that is set).
struct AddedMember {
    std::string_view name;
    MemberValue value;
    bool optional = false;
};

// The rows of a read, named `name`: the members of `base` (a table's row,
// "DocumentRow", or another declared row; only those `picked` when it names
// any) and the members the read adds. Without a base the row is only what it
// adds.
struct ReadRow {
    std::string_view name;
    std::string_view base;
    std::span<const std::string_view> picked = {};
    std::span<const AddedMember> added = {};
};

}  // namespace tv_db
